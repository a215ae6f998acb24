/**
 * Test support: a page with one call engine, bundled on its own and driven from Chromium by the
 * end-to-end test of the engine against the real media room. `window.probe` joins, toggles and
 * sends through the engine, and reports what the engine says and what WebRTC decodes.
 */
import { createCallEngine } from '../engine';
import type { CallMessage, JoinOptions, MediaKind, PublishedMedia } from '../types';

// The engine hides its room; the peer connections are caught as the SDK makes them, to read
// their statistics.
const connections: RTCPeerConnection[] = [];
const NativeConnection = window.RTCPeerConnection;
window.RTCPeerConnection = class extends NativeConnection {
  constructor(config?: RTCConfiguration) {
    super(config);
    connections.push(this);
  }
} as typeof RTCPeerConnection;

const engine = createCallEngine({ desktop: false, user: () => 'page' });
const heard: { name: string; message: CallMessage; identity: string }[] = [];
engine.listen((name, message, identity) => heard.push({ name, message, identity }));

// Every change of status or reconnecting, so a brief reconnect is still seen after it ended.
const history: string[] = [];
engine.subscribe(() => {
  const { status, reconnecting } = engine.state();
  const line = reconnecting ? `${status}+reconnecting` : status;
  if (history.at(-1) !== line) history.push(line);
});

const media = ({ published, muted }: PublishedMedia) => ({ published, muted });

function personSource(identity: string, kind: 'mic' | 'cam') {
  return engine.state().people.find((p) => p.identity === identity)?.[kind].source ?? null;
}

const probe = {
  join: (url: string, token: string, options: JoinOptions) => engine.join(url, token, options),
  leave: () => engine.leave(),
  flip: (kind: MediaKind) => engine.flip(kind),
  send: (message: CallMessage) => engine.send(message),
  state() {
    const s = engine.state();
    return {
      status: s.status,
      reconnecting: s.reconnecting,
      needsAudio: s.needsAudio,
      problem: s.problem,
      mic: s.mic.on,
      cam: s.cam.on,
      people: s.people.map((p) => ({ identity: p.identity, name: p.name, local: p.local, mic: media(p.mic), cam: media(p.cam) })),
    };
  },
  heard: () => heard,
  history: () => history,
  storedCamera: () => localStorage.getItem('moxlin.call.camera.page'),
  callAudioElements: () => document.querySelectorAll('[data-call-audio] audio').length,
  /** Shows a participant's camera in a visible tile, so adaptive stream asks for it. */
  show(identity: string): boolean {
    const source = personSource(identity, 'cam');
    if (!source) return false;
    document.getElementById(`tile-${identity}`)?.remove();
    const video = Object.assign(document.createElement('video'), { id: `tile-${identity}`, muted: true, autoplay: true, playsInline: true });
    Object.assign(video.style, { width: '320px', height: '180px' });
    document.body.append(video);
    source.attach(video);
    return true;
  },
  /** What WebRTC decoded so far of a participant's microphone or camera, or null. */
  async inbound(identity: string, kind: 'mic' | 'cam') {
    const id = personSource(identity, kind)?.track?.id;
    if (!id) return null;
    for (const pc of connections) {
      if (pc.connectionState === 'closed') continue;
      const stats = await pc.getStats();
      for (const report of stats.values()) {
        if (report.type === 'inbound-rtp' && report.trackIdentifier === id) {
          return { frames: report.framesDecoded ?? 0, samples: report.totalSamplesReceived ?? 0 };
        }
      }
    }
    return null;
  },
};

(window as unknown as { probe: typeof probe }).probe = probe;

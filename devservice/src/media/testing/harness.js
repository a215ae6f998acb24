// Runs in a test page beside livekit-client's UMD bundle: one participant's call, driven by the
// media room's browser tests through `window.harness`, with what it saw kept for them to read.
(() => {
  const LK = window.LivekitClient;
  const E = LK.RoomEvent;
  const seen = { events: [], data: [], speakers: [] };
  let room = null;
  const note = (line) => seen.events.push(line);
  const sourceOf = (pub) => pub.source;

  function watch(r) {
    r.on(E.ParticipantConnected, (p) => note(`joined:${p.identity}`));
    r.on(E.ParticipantDisconnected, (p) => note(`left:${p.identity}`));
    r.on(E.TrackSubscribed, (track, pub, p) => {
      note(`subscribed:${p.identity}/${sourceOf(pub)}`);
      const el = track.attach();
      el.muted = true;
      el.id = `${p.identity}-${sourceOf(pub)}`;
      if (track.kind === 'video') Object.assign(el.style, { width: '320px', height: '180px' });
      document.getElementById(el.id)?.remove();
      document.body.appendChild(el);
    });
    r.on(E.TrackUnsubscribed, (track, pub, p) => {
      note(`unsubscribed:${p.identity}/${sourceOf(pub)}`);
      track.detach().forEach((el) => el.remove());
    });
    r.on(E.TrackUnpublished, (pub, p) => note(`unpublished:${p.identity}/${sourceOf(pub)}`));
    r.on(E.TrackMuted, (pub, p) => note(`muted:${p.identity}/${sourceOf(pub)}`));
    r.on(E.TrackUnmuted, (pub, p) => note(`unmuted:${p.identity}/${sourceOf(pub)}`));
    r.on(E.LocalTrackUnpublished, (pub) => note(`local-unpublished:${sourceOf(pub)}`));
    r.on(E.Reconnecting, () => note('reconnecting'));
    r.on(E.Reconnected, () => note('reconnected'));
    r.on(E.SignalReconnecting, () => note('signal-reconnecting'));
    r.on(E.Disconnected, (reason) => note(`disconnected:${reason}`));
    r.on(E.RecordingStatusChanged, (on) => note(`recording:${on}`));
    r.on(E.ParticipantNameChanged, (name, p) => note(`name:${p.identity}=${name}`));
    r.on(E.ParticipantMetadataChanged, (_old, p) => note(`metadata:${p.identity}=${p.metadata}`));
    r.on(E.ParticipantAttributesChanged, (changed, p) => note(`attributes:${p.identity}=${JSON.stringify(changed)}`));
    r.on(E.ParticipantPermissionsChanged, (_old, p) => note(`permissions:${p.identity}`));
    r.on(E.ConnectionQualityChanged, (quality, p) => note(`quality:${p.identity}=${quality}`));
    r.on(E.ActiveSpeakersChanged, (speakers) => seen.speakers.push(speakers.map((p) => p.identity)));
    r.on(E.DataReceived, (payload, p, kind, topic) => {
      seen.data.push({ from: p ? p.identity : null, text: new TextDecoder().decode(payload), topic: topic ?? null });
    });
  }

  function canvasTrack() {
    const canvas = Object.assign(document.createElement('canvas'), { width: 640, height: 360 });
    const g = canvas.getContext('2d');
    setInterval(() => {
      g.fillStyle = `hsl(${(Date.now() / 10) % 360},70%,50%)`;
      g.fillRect(0, 0, 640, 360);
      g.fillStyle = '#000';
      g.font = '64px sans-serif';
      g.fillText(new Date().toISOString().slice(11, 23), 20, 200);
    }, 50);
    return canvas.captureStream(15).getVideoTracks()[0];
  }

  function localPublication(source) {
    return [...room.localParticipant.trackPublications.values()].find((pub) => pub.source === source);
  }

  // The cameras capture 640x360 at 15 frames a second: two simulcast layers (180p and 360p),
  // enough to show layer choice. At the SDK's 720p30 default, three layers per camera cost the
  // page's encoder more than a loaded machine gives it: Chromium then drops the upper layers
  // (quality limitation "cpu") and pictures stall while the room and the decoders wait on the CPU.
  const CAMERA = { width: 640, height: 360, frameRate: 15 };

  window.harness = {
    async join(url, token, options = {}) {
      room = new LK.Room({ adaptiveStream: true, dynacast: true, videoCaptureDefaults: { resolution: CAMERA }, ...options });
      watch(room);
      const started = performance.now();
      await room.connect(url, token);
      return { connectMs: Math.round(performance.now() - started), sid: room.localParticipant.sid, version: LK.version };
    },
    async publish({ audio = true, video = true } = {}) {
      if (audio) await room.localParticipant.setMicrophoneEnabled(true);
      if (video) await room.localParticipant.setCameraEnabled(true);
      return [...room.localParticipant.trackPublications.values()].map((pub) => pub.source);
    },
    /** Publishes a drawn canvas as a screen share, or as the camera (`source` 'camera'). */
    async publishCanvas(source = 'screen_share') {
      const camera = source === 'camera';
      await room.localParticipant.publishTrack(canvasTrack(), { source: camera ? LK.Track.Source.Camera : LK.Track.Source.ScreenShare, name: camera ? 'canvas camera' : 'screen' });
    },
    async unpublish(source) {
      const pub = localPublication(source);
      if (pub) await room.localParticipant.unpublishTrack(pub.track, true);
    },
    async setEnabled(source, enabled) {
      if (source === 'microphone') await room.localParticipant.setMicrophoneEnabled(enabled);
      else await room.localParticipant.setCameraEnabled(enabled);
    },
    async send(text, options = {}) {
      await room.localParticipant.publishData(new TextEncoder().encode(text), { reliable: true, ...options });
    },
    async setInfo({ name, metadata, attributes }) {
      if (name !== undefined) await room.localParticipant.setName(name);
      if (metadata !== undefined) await room.localParticipant.setMetadata(metadata);
      if (attributes !== undefined) await room.localParticipant.setAttributes(attributes);
    },
    /** What this page knows of everyone else. */
    remotes() {
      return [...room.remoteParticipants.values()].map((p) => ({
        identity: p.identity,
        name: p.name,
        metadata: p.metadata,
        attributes: p.attributes,
        tracks: [...p.trackPublications.values()].map((pub) => ({ source: pub.source, muted: pub.isMuted, subscribed: pub.isSubscribed })),
      }));
    },
    local() {
      return {
        state: room.state,
        sid: room.localParticipant.sid,
        recording: room.isRecording,
        tracks: [...room.localParticipant.trackPublications.values()].map((pub) => ({ source: pub.source, muted: pub.isMuted })),
      };
    },
    /** Inbound RTP of one remote track: frames decoded (video) or samples received (audio). */
    async inbound(identity, source) {
      const p = [...room.remoteParticipants.values()].find((x) => x.identity === identity);
      const pub = p && [...p.trackPublications.values()].find((x) => x.source === source);
      const receiver = pub?.track?.receiver;
      if (!receiver) return null;
      let out = null;
      (await receiver.getStats()).forEach((s) => {
        if (s.type === 'inbound-rtp') {
          out = { packets: s.packetsReceived ?? 0, framesDecoded: s.framesDecoded ?? 0, width: s.frameWidth ?? 0, samples: s.totalSamplesReceived ?? 0 };
        }
      });
      return out;
    },
    /** What a local track's sender sends (a row per simulcast layer) and its bandwidth estimate. */
    async outbound(source) {
      const sender = localPublication(source)?.track?.sender;
      if (!sender) return null;
      const layers = [];
      let estimate = null;
      (await sender.getStats()).forEach((s) => {
        if (s.type === 'outbound-rtp') layers.push({ rid: s.rid ?? '', bytes: s.bytesSent ?? 0, frames: s.framesEncoded ?? 0, limit: s.qualityLimitationReason ?? '', active: s.active });
        if (s.type === 'candidate-pair' && s.nominated) estimate = s.availableOutgoingBitrate ?? null;
      });
      const track = localPublication(source).track.mediaStreamTrack;
      // Chromium counts the frames a camera track delivered; none means capture, not sending, stalled.
      const captured = track?.stats ? track.stats.deliveredFrames : null;
      return { layers, estimate, track: track && { state: track.readyState, muted: track.muted, captured } };
    },
    /** Resizes the element showing a remote track (adaptive stream then asks for that size). */
    resize(identity, source, width, height) {
      const el = document.getElementById(`${identity}-${source}`);
      if (el) Object.assign(el.style, { width: `${width}px`, height: `${height}px` });
      return !!el;
    },
    seen() {
      return seen;
    },
    async leave() {
      await room?.disconnect();
    },
  };
})();

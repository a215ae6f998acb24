// People in a meeting call, in Debian's Chromium with its fake camera and microphone: signed-in
// members and guests without an account. What each one receives is read from the page's own
// peer connections (getStats), so "sees" and "hears" mean frames decoded and audio energy
// received, not a picture on the screen.
import { launchBrowserProfile } from './browser.mjs';
import { browserMember, WORKSPACE } from './chatMembers.mjs';
import { waitFor } from './host.mjs';

export const MEETING_ID = '2aed8369-efd4-536b-b9b6-8096b0d0ef6f';
export const MEETING_PATH = `/p/${WORKSPACE}/meetings/${MEETING_ID}`;
export const GUEST_TOKEN = 'design-review';

export const MEDIA_ARGS = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--autoplay-policy=no-user-gesture-required',
  // The media room's ICE candidates are on loopback, which Chromium skips unless told otherwise.
  '--allow-loopback-in-peer-connection',
];

/** Media is slow on a loaded machine: allow it minutes, not seconds. */
export const MEDIA_WAIT = { timeout: 120_000, interval: 500 };

/** Keeps every peer connection a page makes in `window.__peerConnections`, before any script runs. */
export const PEER_CONNECTION_RECORDER = () => {
  const Original = window.RTCPeerConnection;
  window.__peerConnections = [];
  window.RTCPeerConnection = function RecordedPeerConnection(...args) {
    const pc = new Original(...args);
    window.__peerConnections.push(pc);
    return pc;
  };
  window.RTCPeerConnection.prototype = Original.prototype;
  Object.setPrototypeOf(window.RTCPeerConnection, Original);
};

async function recordPeers(page) {
  await page.addInitScript(PEER_CONNECTION_RECORDER);
  return page;
}

export async function callMember(stack, key) {
  const member = await browserMember(stack, key, { args: MEDIA_ARGS });
  await recordPeers(member.page);
  return member;
}

export async function callGuest() {
  const { context, close } = await launchBrowserProfile('moxlin-guest-', MEDIA_ARGS);
  const page = await recordPeers(await context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return { page, errors, close };
}

/**
 * What a page receives over all its peer connections: decoded video frames and audio energy,
 * each by remote track, so "from two people" can be told from "twice from one".
 */
export const RECEIVED_MEDIA = async () => {
  const video = {};
  const audio = {};
  for (const pc of window.__peerConnections ?? []) {
    if (pc.connectionState === 'closed') continue;
    const stats = await pc.getStats();
    stats.forEach((s) => {
      if (s.type !== 'inbound-rtp') return;
      // Older Chromium (Qt WebEngine's) names no track here; each received stream has its own id.
      const key = s.trackIdentifier ?? s.id;
      if (s.kind === 'video') video[key] = (video[key] ?? 0) + (s.framesDecoded ?? 0);
      if (s.kind === 'audio') audio[key] = (audio[key] ?? 0) + (s.totalAudioEnergy ?? 0);
    });
  }
  return { video, audio };
};

const received = (page) => page.evaluate(RECEIVED_MEDIA);
const positive = (byTrack) => Object.values(byTrack).filter((n) => n > 0).length;

/**
 * Waits until the page decodes video from `videos` remote tracks and receives sound on `audios`,
 * counting only what arrives after this call (a track that stopped does not count).
 */
export async function waitForMediaFrom(page, { videos, audios }, what) {
  const start = await received(page);
  const grown = (now, before) => Object.fromEntries(Object.entries(now).map(([id, n]) => [id, n - (before[id] ?? 0)]));
  return waitFor(what, async () => {
    const now = await received(page);
    const video = positive(grown(now.video, start.video));
    const audio = positive(grown(now.audio, start.audio));
    if (video >= videos && audio >= audios) return { video, audio };
    throw new Error(`video from ${video} of ${videos} tracks, sound from ${audio} of ${audios}; totals ${JSON.stringify(now)}`);
  }, MEDIA_WAIT);
}

/** A member opens the meeting page, turns the camera on in the lobby and joins. */
export async function joinFromLobby(stack, page, { camera = true } = {}) {
  await page.goto(`${stack.apiOrigin}${MEETING_PATH}`);
  const join = page.getByRole('button', { name: /^(Join the meeting|Rejoin)$/ });
  await join.waitFor({ timeout: MEDIA_WAIT.timeout });
  if (camera) await page.getByRole('button', { name: 'Camera off' }).click();
  await join.click();
  await inCallWith(page, 1);
}

/** Waits until the page's call lists at least `count` people. */
export async function inCallWith(page, count) {
  const people = page.getByRole('list', { name: 'People in the call' }).getByRole('listitem');
  await waitFor(`${count} people in the call`, async () => (await people.count()) >= count || null, MEDIA_WAIT);
}

export const peopleInCall = (page) => page.getByRole('list', { name: 'People in the call' }).getByRole('listitem').allTextContents();

/** Waits until the page's text matches `pattern`; a time-out says what the page showed instead. */
export async function pageShows(page, pattern, what, limits = MEDIA_WAIT) {
  return waitFor(what, async () => {
    const text = await page.locator('body').innerText();
    if (pattern.test(text)) return true;
    throw new Error(`the page shows: ${text.replace(/\s+/g, ' ').slice(0, 600)}`);
  }, limits);
}

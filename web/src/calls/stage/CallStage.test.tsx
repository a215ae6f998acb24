// @vitest-environment jsdom
// The call stage as a user meets it: what each view shows, the controls and what they call on the
// engine, the notices, the More menu and the side panel. The engine is a stand-in whose state the
// test sets; everything drawn is the real stage.
import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ConversationApi } from '../../stores';
import { mount, settle, type Mounted } from '../../testing/mount';
import type { CallEngineState } from '../engine/types';
import { CallStage, type CallStageProps } from './CallStage';
import { aCamera, aPerson, showing } from './testing/people';
import { fakeCall, type FakeCall } from './testing/fakeCall';

let shown: Mounted | null = null;

beforeAll(() => {
  // jsdom has no layout: the floating panels' size watching has nothing to watch.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

afterEach(() => {
  shown?.unmount();
  shown = null;
});

const me = aPerson('me', { local: true, name: 'Ada' });
const ben = aPerson('ben');
const cleo = aPerson('cleo');

async function stage(state: Partial<CallEngineState>, props: Partial<CallStageProps> = {}): Promise<FakeCall> {
  const call = fakeCall(state);
  shown = await mount(<CallStage title="Design review" engine={call.engine} extras={call.extras} speak {...props} />);
  return call;
}

function button(label: string): HTMLButtonElement {
  const buttons = [...document.querySelectorAll('button')];
  const found =
    buttons.find((b) => b.getAttribute('aria-label') === label) ??
    buttons.find((b) => b.textContent?.trim() === label) ??
    buttons.find((b) => !b.hasAttribute('aria-label') && b.textContent?.trim().startsWith(label));
  if (!found) throw new Error(`No button "${label}"`);
  return found;
}

const has = (label: string) => document.querySelector(`[aria-label="${label}"]`) !== null;
const text = () => document.body.textContent ?? '';
const tileOf = (identity: string, kind = 'person') => document.querySelector(`.stage-tile[data-identity="${identity}"][data-kind="${kind}"]`);

async function click(label: string) {
  await act(async () => button(label).click());
}

describe('views', () => {
  it('a one-to-one call with only the local camera shows the other person, not tiles', async () => {
    const camera = aCamera();
    await stage({ people: [{ ...me, cam: camera }, ben], cam: { on: true, busy: false } });
    expect(document.querySelector('.stage-tile')).toBeNull();
    expect(document.querySelector('.stage-face-name')?.textContent).toBe('Ben');
    expect(document.querySelector('.stage-self-view video.mirrored')).not.toBeNull();
    expect(camera.attached()).toBe(1);
  });

  it("shows a face's raised hand and reactions when nobody shows a picture", async () => {
    const call = await stage({ people: [me, ben] });
    call.setExtras({ hands: new Set(['ben']), reactions: new Map([['ben', [{ id: 1, emoji: '👏', at: Date.now() }]]]) });
    await settle(() => expect(document.querySelector('.stage-face')?.textContent).toContain('Hand up'));
    // (jsdom's selectors miss an emoji inside an attribute value, so the labels are compared here.)
    const marks = [...document.querySelectorAll('.stage-face [role="img"]')].map((e) => e.getAttribute('aria-label'));
    expect(marks).toContain('Ben reacted 👏');
  });

  it('shows who is connecting, who waits alone, and lists who is in the call', async () => {
    const call = await stage({ status: 'connecting', people: [] });
    expect(text()).toContain('Connecting…');
    await act(async () => call.setState({ status: 'live', people: [me] }));
    expect(text()).toContain('Waiting for others to join');
    await act(async () => call.setState({ people: [me, ben] }));
    const roster = document.querySelector('ul[aria-label="People in the call"]');
    expect([...roster!.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['Ada (you)', 'Ben']);
  });

  it("a remote screen share takes the big tile and everyone else goes to the strip", async () => {
    await stage({ people: [me, { ...ben, screen: showing }, cleo] });
    const big = document.querySelector('.stage-spotlight-main .stage-tile');
    expect(big?.getAttribute('data-kind')).toBe('screen');
    expect(big?.textContent).toContain("Ben's screen");
    const strip = [...document.querySelectorAll('.stage-strip .stage-name')].map((t) => t.textContent);
    expect(strip).toEqual(['Ada (you)', 'Ben', 'Cleo']);
  });

  it('pinning is not offered to two people; with three it moves that person to the big tile, and the layout choice clears it', async () => {
    const two = await stage({ people: [{ ...me, cam: showing }, { ...ben, cam: showing }] });
    expect(has('Pin Ben')).toBe(false);
    two.setState({ people: [{ ...me, cam: showing }, { ...ben, cam: showing }, cleo] });
    await settle(() => expect(has('Pin Cleo')).toBe(true));
    await click('Pin Cleo');
    expect(document.querySelector('.stage-spotlight-main .stage-tile')?.getAttribute('data-identity')).toBe('cleo');
    expect(has('Unpin Cleo')).toBe(true);

    await click('More: layout, background and devices');
    await click('Grid');
    expect(document.querySelector('.stage-spotlight')).toBeNull();
    expect(document.querySelectorAll('.stage-grid .stage-tile')).toHaveLength(3);
  });

  it('lays the grid out by the area it measures: six cameras in 1,000 x 600 px take two columns of 340 px', async () => {
    const size = (name: 'clientWidth' | 'clientHeight', value: number) =>
      Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get() { return this.classList.contains('stage-grid') ? value : 0; } });
    size('clientWidth', 1000);
    size('clientHeight', 600);
    try {
      const six = ['me', 'ben', 'cleo', 'dev', 'eli', 'fay'].map((id, i) => aPerson(id, { local: i === 0, cam: showing }));
      await stage({ people: six });
      const grid = document.querySelector<HTMLElement>('.stage-grid')!;
      await settle(() => expect(grid.style.gridTemplateColumns).toBe('repeat(2, 340px)'));
      expect(grid.classList.contains('scrolls')).toBe(false);
      expect(document.querySelector<HTMLElement>('.stage-grid .stage-tile')!.style.width).toBe('340px');
    } finally {
      delete (HTMLElement.prototype as { clientWidth?: number }).clientWidth;
      delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight;
    }
  });

  it('fill mode shows only the big tile; Escape brings everyone back', async () => {
    await stage({ people: [me, { ...ben, screen: showing }] });
    await click('Fill the window');
    expect(document.querySelector('.stage-strip')).toBeNull();
    expect(document.querySelector('.stage-head')).toBeNull();
    await act(async () => document.querySelector('.call-stage')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(document.querySelector('.stage-strip')).not.toBeNull();
  });

  it('draws the marks of each participant: muted, weak connection, speaking, hand up', async () => {
    const call = await stage({ people: [{ ...me, cam: showing }, { ...ben, mic: { published: true, muted: true, source: null }, quality: 'poor' }, { ...cleo, speaking: true }] });
    call.setExtras({ hands: new Set(['cleo']) });
    await settle(() => expect(tileOf('cleo')?.textContent).toContain('Hand up'));
    expect(tileOf('ben')?.querySelector('[aria-label="Muted"]')).not.toBeNull();
    expect(tileOf('ben')?.querySelector('[aria-label="Weak connection"]')).not.toBeNull();
    expect(tileOf('cleo')?.classList.contains('speaking')).toBe(true);
    expect(tileOf('me')?.querySelector('[aria-label="Muted"]')).toBeNull();
    expect(has('1 hand raised')).toBe(true);
  });
});

describe('controls', () => {
  const three = [{ ...me, cam: showing }, ben, cleo];

  it('call the engine and the extras, and their labels follow the state', async () => {
    const call = await stage({ people: three, canShare: true });
    await click('Mute yourself');
    await click('Turn your camera on');
    await click('Share your screen');
    await click('Raise your hand');
    await click('Send a reaction');
    await click('Send 🎉');
    expect(call.calls).toEqual(['flip(mic)', 'flip(cam)', 'flip(screen)', 'raise(true)', 'react(🎉)']);

    await act(async () => call.setState({ mic: { on: false, busy: false }, cam: { on: true, busy: false } }));
    call.setExtras({ hands: new Set(['me']) });
    await settle(() => expect(has('Lower your hand')).toBe(true));
    expect(has('Unmute yourself')).toBe(true);
    expect(has('Turn your camera off')).toBe(true);
  });

  it("without the page's extras the stage keeps its own: a raised hand goes to the room and shows", async () => {
    const call = fakeCall({ people: [{ ...me, cam: showing }, { ...ben, cam: showing }], me });
    shown = await mount(<CallStage title="Design review" engine={call.engine} speak />);
    await settle(() => expect(has('Raise your hand')).toBe(true));
    await click('Raise your hand');
    await settle(() => expect(tileOf('me')?.textContent).toContain('Hand up'));
    expect(call.calls).toContain('send({"k":"hand","up":true})');
  });

  it('someone who may not speak gets a sentence instead of microphone and camera', async () => {
    await stage({ people: three }, { speak: false });
    expect(text()).toContain('You can watch and listen.');
    expect(has('Mute yourself')).toBe(false);
  });

  it('a voice call has big labelled buttons and "Voice call" as its title', async () => {
    const call = await stage({ people: [me, ben] }, { voice: true, actions: { leave: () => call.calls.push('page leave') } as never });
    expect(document.querySelector('.stage-title')?.textContent).toBe('Voice call');
    expect(has('Mute')).toBe(true);
    await click('End the call');
    expect(call.calls).toContain('page leave');
  });

  it('the chat button counts unread messages, capped at 99+', async () => {
    const api: ConversationApi = {
      get: async <T,>() => ({ conversations: [{ id: 'other', unread_count: 3 }, { id: 'meet', unread_count: 120 }] }) as T,
      post: async () => undefined as never,
      delete: async () => undefined as never,
    };
    await stage({ people: three }, { api, chat: { view: <p>the chat</p>, project: 'a1b2c3d4', conversationId: 'meet' } });
    await settle(() => expect(has('Open the chat (120 unread messages)')).toBe(true));
    expect(document.querySelector('.stage-control-badge')?.textContent).toBe('99+');
    await click('Open the chat (120 unread messages)');
    expect(document.querySelector('.stage-panel')?.textContent).toContain('the chat');
  });

  it('ending for everyone asks first, and "Keep it going" ends nothing', async () => {
    let ended = 0;
    await stage({ people: three }, { actions: { endForEveryone: () => void (ended += 1) } });
    await click('End for everyone');
    expect(text()).toContain('Everyone is taken out of the call. The chat stays.');
    await click('Keep it going');
    expect(ended).toBe(0);
    await click('End for everyone');
    await click('End meeting');
    expect(ended).toBe(1);
  });
});

describe('keyboard', () => {
  it('the stage takes focus to its first button and hands it back when it closes', async () => {
    const before = document.createElement('button');
    before.textContent = 'Join';
    document.body.append(before);
    before.focus();
    try {
      await stage({ people: [me, ben, cleo] }, { actions: { showInvited: () => undefined } });
      await settle(() => expect(document.activeElement?.getAttribute('aria-label')).toBe('Show invited people'));
      expect(document.querySelector('[role="dialog"]')?.getAttribute('aria-labelledby')).toBe(document.querySelector('.stage-title')?.id);
      shown!.unmount();
      shown = null;
      await settle(() => expect(document.activeElement).toBe(before));
    } finally {
      before.remove();
    }
  });
});

describe('notices', () => {
  it('say what happened and offer the recoveries; a passing notice goes after 8 seconds', async () => {
    // Notices keep time with timers of their own; the test moves them.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const call = await stage({ people: [me, ben], roomRecording: true, needsMicrophone: true, needsAudio: true, problem: 'Could not reach the meeting. Check your connection and try again.' });
      expect(text()).toContain('This meeting is being recorded. Shared sound, video and screens are included.');
      expect(text()).toContain('Could not reach the meeting. Check your connection and try again.');
      await click('Restore microphone');
      await click('Enable call sound');
      expect(call.calls).toEqual(['restoreMicrophone()', 'startAudio()']);

      await act(async () => call.setState({ roomRecording: false, reconnecting: true }));
      expect(text()).toContain('Meeting recording stopped.');
      expect(text()).toContain('Reconnecting…');

      await act(async () => call.receive('Ben', { k: 'muted', to: 'me' }, 'ben'));
      expect(text()).toContain('Ben turned your microphone off. Turn it back on when you want to speak.');
      expect(text()).not.toContain('Meeting recording stopped.');
      await act(async () => vi.advanceTimersByTime(7_900));
      expect(text()).toContain('Ben turned your microphone off.');
      await act(async () => vi.advanceTimersByTime(200));
      expect(text()).not.toContain('Ben turned your microphone off.');
      expect(text()).toContain('Reconnecting…');
    } finally {
      vi.useRealTimers();
    }
  });

  it('someone recording shows a Recording badge, unless the recording bar already says so', async () => {
    const call = await stage({ people: [me, ben] });
    const badge = () => document.querySelector('.stage-chip.recording')?.textContent?.trim() ?? null;
    expect(badge()).toBeNull();
    call.setExtras({ recorders: new Set(['ben']) });
    await settle(() => expect(badge()).toBe('Recording'));
    await act(async () => call.setState({ roomRecording: true }));
    expect(badge()).toBeNull();
    expect(text()).toContain('This meeting is being recorded.');
  });

  it('a host mute that fails says so, naming the person', async () => {
    await stage({ people: [me, { ...ben, cam: showing }, cleo] }, { actions: { mute: async () => { throw new Error('offline'); } } });
    await click('Mute Ben');
    await settle(() => expect(text()).toContain("Ben's microphone could not be turned off."));
    expect(has('Mute Ada')).toBe(false);
  });
});

describe('More menu and side panel', () => {
  it('lists the devices when it opens and switches the one chosen', async () => {
    const call = fakeCall({ people: [{ ...me, cam: showing }, ben, cleo] });
    call.devices.audioinput.push({ deviceId: 'usb', label: 'USB microphone' } as MediaDeviceInfo, { deviceId: 'x', label: '' } as MediaDeviceInfo);
    shown = await mount(<CallStage title="Design review" engine={call.engine} extras={call.extras} speak />);
    await click('More: layout, background and devices');
    const select = () => document.querySelector<HTMLSelectElement>('.stage-more-device select')!;
    await settle(() => expect([...select().options].map((o) => o.text)).toEqual(['Keep the one in use', 'USB microphone', 'Unnamed device']));
    await act(async () => {
      select().value = 'usb';
      select().dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(call.calls).toContain('switchDevice(audioinput, usb)');
    expect(button('Blur my background').disabled).toBe(true);

    await act(async () => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(document.querySelector('.stage-more')).toBeNull();
    expect(document.querySelector('.call-stage')).not.toBeNull();
  });

  it.each([
    ['wide, video', 1280, false, ['Grid', 'Speaker', 'Reduce background noise', 'Blur my background'], ['Share the whiteboard', 'End for everyone', 'Raise your hand']],
    ['narrow, video', 600, false, ['Grid', 'Share the whiteboard', 'Agenda', 'Live transcript', 'End for everyone'], ['Raise your hand']],
    ['voice', 1280, true, ['Share your screen', 'Raise your hand', 'Send 👍', 'Share the whiteboard', 'End for everyone'], ['Grid', 'Blur my background']],
  ])('the More menu, %s, holds what the bar leaves out', async (_name, width, voice, present, absent) => {
    window.innerWidth = width;
    try {
      const people = voice ? [me, ben, cleo] : [{ ...me, cam: showing }, ben, cleo];
      await stage({ people, canShare: true }, { voice, agenda: '- One\n- Two', transcript: { capturing: false }, actions: { shareWhiteboard: () => undefined, endForEveryone: () => undefined } });
      await click(voice ? 'More: share your screen, the whiteboard, reactions, devices' : 'More: layout, background and devices');
      const menu = document.querySelector('.stage-more')!;
      const labels = [...menu.querySelectorAll('button, label')].map((b) => b.getAttribute('aria-label') ?? b.textContent!.trim());
      for (const label of present) expect(labels.some((l) => l.startsWith(label)), `${label} in ${labels.join(', ')}`).toBe(true);
      for (const label of absent) expect(labels.some((l) => l.startsWith(label)), `${label} not in the menu`).toBe(false);
    } finally {
      window.innerWidth = 1024;
    }
  });

  it('the agenda numbers its points and ticks them for everyone', async () => {
    const call = await stage({ people: [me, ben, cleo] }, { agenda: '- Welcome\n\n2) Budget\n* Hiring' });
    call.setExtras({ agenda: new Set([0]) });
    await settle(() => expect(button('Agenda').textContent).toContain('2 left'));
    await click('Agenda');
    const items = [...document.querySelectorAll('.stage-agenda li')].map((li) => li.textContent);
    expect(items).toEqual(['1.Welcome', '2.Budget', '3.Hiring']);
    await act(async () => document.querySelectorAll<HTMLInputElement>('.stage-agenda input')[1]!.click());
    expect(call.calls).toEqual(['tick(1, true)']);
  });

  it('the transcript panel says transcripts are not in this build yet', async () => {
    await stage({ people: [me, ben, cleo] }, { transcript: { capturing: false } });
    await click('Open the live transcript');
    expect(document.querySelector('.stage-panel')?.textContent).toContain('Live transcripts are not available in this build yet.');
  });
});

// Which events reload the workspace list, and how bursts are coalesced.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changesUnreadCounts, startUnreadRefresh } from './unreadRefresh';
import type { RealtimeEvent } from './wire';

const ME = 'u-me';

describe('unread-count triggers', () => {
  it.each<[RealtimeEvent, boolean]>([
    [{ type: 'connected' }, true],
    [{ type: 'message.created', message: { author_id: 'u-other' } }, true],
    [{ type: 'message.created', message: { author_id: ME } }, false],
    [{ type: 'message.deleted', message: { author_id: ME } }, true],
    [{ type: 'read.updated', user_id: ME }, true],
    [{ type: 'read.updated', user_id: 'u-other' }, false],
    [{ type: 'section.seen', user_id: ME }, true],
    [{ type: 'section.seen', user_id: 'u-other' }, false],
    [{ type: 'tasks.reload' }, true],
    [{ type: 'meeting.notes' }, true],
    [{ type: 'typing' }, false],
    [{ type: 'message.updated', message: { author_id: 'u-other' } }, false],
    [{ type: 'presence' }, false],
  ])('%o reloads: %s', (event, expected) => {
    expect(changesUnreadCounts(event, ME)).toBe(expected);
  });
});

describe('unread-count refresh', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  function setUp(visible = true) {
    const refresh = vi.fn();
    const target = new EventTarget();
    const unread = startUnreadRefresh({ userId: ME, refresh, target, visible: () => visible });
    return { refresh, target, unread };
  }

  it('coalesces a burst into one reload 500 ms after its first event, and reloads at once when access changed', async () => {
    const { refresh, unread } = setUp();
    for (let i = 0; i < 5; i += 1) unread.receive({ type: 'task.changed' });
    await vi.advanceTimersByTimeAsync(499);
    expect(refresh).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(refresh).toHaveBeenCalledTimes(1);

    unread.receive({ type: 'space.access_changed' });
    expect(refresh).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(500);
    expect(refresh).toHaveBeenCalledTimes(3);
  });

  it("follows this account's read and unread window events only", async () => {
    const { refresh, target } = setUp();
    target.dispatchEvent(new CustomEvent('moxlin:read-saved', { detail: { account: 'u-other', conversation: 'c' } }));
    await vi.advanceTimersByTimeAsync(600);
    expect(refresh).not.toHaveBeenCalled();
    target.dispatchEvent(new CustomEvent('moxlin:conversation-unread-changed', { detail: { account: ME } }));
    await vi.advanceTimersByTimeAsync(600);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('reloads every two minutes while the page is visible, and stops for good', async () => {
    const shown = setUp(true);
    const hidden = setUp(false);
    await vi.advanceTimersByTimeAsync(120_500);
    expect(shown.refresh).toHaveBeenCalledTimes(1);
    expect(hidden.refresh).not.toHaveBeenCalled();

    shown.unread.receive({ type: 'connected' });
    shown.unread.stop();
    shown.target.dispatchEvent(new CustomEvent('moxlin:read-saved', { detail: { account: ME } }));
    await vi.advanceTimersByTimeAsync(300_000);
    expect(shown.refresh).toHaveBeenCalledTimes(1);
  });
});

// @vitest-environment jsdom
// Noticing a sign-in change made in another tab: the rule as a table, and the token getter and
// watchers of a page's session reloading once and holding the token back.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createSessionRuntime } from './runtime';
import { hintKey, writeHint } from './sessionHints';
import { signInChanged, type HintRead } from './signInChange';
import { FakeSlotClient } from './testing/fakeSlotClient';

const ADA = { uid: 'uid-ada', email: 'ada@x.test', displayName: 'Ada' };

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('sign-in change rule', () => {
  const hint = (value: string | null): HintRead => ({ readable: true, value });
  it.each([
    ['hint names another uid', hint('uid-bob'), 'uid-ada', true],
    ['hint removed while the client still has a user', hint(null), 'uid-ada', true],
    ['hint names the same uid', hint('uid-ada'), 'uid-ada', false],
    ['hint is the legacy marker "1"', hint('1'), 'uid-ada', false],
    ['storage unreadable', { readable: false } as HintRead, 'uid-ada', false],
    ['client has no user', hint('uid-bob'), null, false],
  ])('%s → %s', (_, read, uid, changed) => {
    expect(signInChanged(read, uid)).toBe(changed);
  });
});

describe('token getter and watchers', () => {
  function page(slot: number) {
    const client = new FakeSlotClient(slot);
    client.setUser(ADA);
    writeHint(slot, ADA.uid);
    const reloadPage = vi.fn();
    const runtime = createSessionRuntime({ slot, createClient: () => client, reloadPage, loadPage: vi.fn() });
    return { runtime, reloadPage };
  }

  it('hands out tokens while the hint matches; after a change elsewhere reloads once and never settles', async () => {
    const { runtime, reloadPage } = page(1);
    expect(await runtime.getToken()).toBe('token-uid-ada');

    localStorage.setItem(hintKey(1), 'uid-bob');
    let settled = false;
    void runtime.getToken().then(() => (settled = true));
    void runtime.getToken().then(() => (settled = true));
    await new Promise((r) => setTimeout(r, 20));
    expect(settled).toBe(false);
    expect(reloadPage).toHaveBeenCalledTimes(1);
    runtime.stop();
  });

  it.each([
    ['a storage event on the hint key', () => window.dispatchEvent(new StorageEvent('storage', { key: hintKey(0) })), true],
    ['a storage clear', () => window.dispatchEvent(new StorageEvent('storage', { key: null })), true],
    ['a storage event on another key', () => window.dispatchEvent(new StorageEvent('storage', { key: hintKey(1) })), false],
    ['the page being shown again', () => window.dispatchEvent(new Event('pageshow')), true],
    ['the document becoming visible', () => document.dispatchEvent(new Event('visibilitychange')), true],
  ])('checks on %s', (_, fire, checks) => {
    const { runtime, reloadPage } = page(0);
    localStorage.removeItem(hintKey(0)); // signed out in another tab
    fire();
    expect(reloadPage).toHaveBeenCalledTimes(checks ? 1 : 0);
    runtime.stop();
  });
});

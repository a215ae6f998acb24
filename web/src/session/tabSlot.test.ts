// @vitest-environment jsdom
// The tab's slot at page load, the account directory as stored, and the expected-switch stamp.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DIRECTORY_KEY, parseDirectory, readDirectory, saveDirectoryEntry, type DirectoryEntry } from './accountDirectory';
import { consumeExpectedSwitch, EXPECT_SWITCH_KEY, EXPECTED_SWITCH_WINDOW_MS, recordExpectedSwitch } from './tabRecords';
import { decideTabSlot, slotAtLoad } from './tabSlot';

const entry = (slot: number, userId = `user-${slot}`): DirectoryEntry => ({ slot, uid: `uid-${slot}`, userId, name: `N${slot}`, email: `n${slot}@x.test`, avatar: null });
const DIRECTORY = [entry(0), entry(2)];

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
  window.history.replaceState(null, '', '/');
});

describe('slot of the tab at load', () => {
  it.each([
    // account, stored moxlin.slot, lastSlot, → slot, store, expectSwitch
    ['account names a known user on another slot', 'user-2', '0', null, 2, true, true],
    ['account names the slot the tab already has', 'user-2', '2', null, 2, true, false],
    ['account in a new tab without a stored slot', 'user-2', null, null, 2, true, true],
    ['unknown account falls back to the stored slot', 'nobody', '3', null, 3, false, false],
    ['unknown account and nothing stored', 'nobody', null, null, 0, true, false],
    ['stored slot', null, '4', '2', 4, false, false],
    ['invalid stored slot uses lastSlot with an entry', null, '7', '2', 2, true, false],
    ['non-numeric stored slot uses lastSlot with an entry', null, 'x', '2', 2, true, false],
    ['lastSlot without a directory entry gives 0', null, null, '3', 0, true, false],
    ['nothing stored at all', null, null, null, 0, true, false],
  ])('%s', (_, account, storedSlot, lastSlot, slot, store, expectSwitch) => {
    expect(decideTabSlot({ account, storedSlot, lastSlot, directory: DIRECTORY })).toEqual({ slot, store, expectSwitch });
  });

  it('removes account= from the address, stores the slot and stamps the expected switch', () => {
    localStorage.setItem(DIRECTORY_KEY, JSON.stringify(DIRECTORY));
    sessionStorage.setItem('moxlin.slot', '0');
    window.history.replaceState(null, '', '/p/1a2b3c4d/chat?account=user-2&task=t1#x');
    expect(slotAtLoad(1_000)).toBe(2);
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/p/1a2b3c4d/chat?task=t1#x');
    expect(sessionStorage.getItem('moxlin.slot')).toBe('2');
    expect(sessionStorage.getItem(EXPECT_SWITCH_KEY)).toBe('1000');
  });

  it('gives slot 0 when storage throws, even where storage would have said otherwise', () => {
    localStorage.setItem(DIRECTORY_KEY, JSON.stringify(DIRECTORY));
    localStorage.setItem('moxlin.lastSlot', '2');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(slotAtLoad()).toBe(0);
    // The other readers give their empty answers rather than throwing.
    expect(readDirectory()).toEqual([]);
    expect(consumeExpectedSwitch()).toBe(false);
  });
});

describe('account directory', () => {
  it('drops entries with bad slots or no uid and sorts by slot', () => {
    const stored = JSON.stringify([entry(3), { ...entry(1), slot: 5 }, { ...entry(1), slot: 1.5 }, { ...entry(1), slot: '1' }, { slot: 1 }, null, 'x', entry(0), { ...entry(4), avatar: 7 }]);
    expect(parseDirectory(stored)).toEqual([entry(0), entry(3), entry(4)]);
    expect(parseDirectory('{"slot":0}')).toEqual([]);
    expect(parseDirectory('not json')).toEqual([]);
  });

  it('keeps one entry per slot when saving', () => {
    saveDirectoryEntry(entry(2));
    saveDirectoryEntry(entry(0));
    saveDirectoryEntry({ ...entry(2), name: 'Renamed' });
    expect(readDirectory().map((e) => [e.slot, e.name])).toEqual([[0, 'N0'], [2, 'Renamed']]);
  });
});

describe('expected switch', () => {
  it.each([
    [0, true],
    [EXPECTED_SWITCH_WINDOW_MS, true],
    [EXPECTED_SWITCH_WINDOW_MS + 1, false],
    [-5_000, false],
  ])('read %i ms after it was recorded counts: %s, and is used up', (age, counts) => {
    recordExpectedSwitch(1_000_000);
    expect(consumeExpectedSwitch(1_000_000 + age)).toBe(counts);
    expect(consumeExpectedSwitch(1_000_000 + age)).toBe(false);
  });
});

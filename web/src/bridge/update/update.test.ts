// The update banner: what failure reports may contain, and what each check and install outcome
// says and reports.
import { describe, expect, it, vi } from 'vitest';
import { UpdateController, UPDATE_TEXTS, type BannerState, type OfferedUpdate, type UpdaterDeps } from './updateController';
import { failureText, scrubUpdateFailure } from './updateFailure';

describe('update failure details', () => {
  it.each([
    ['Download of https://cdn.moxlin.test/app-2.0.AppImage?sig=abc failed', 'Download of [download URL] failed'],
    ['GET HTTP://Mirror.test/x and http://127.0.0.1:5180/y: 404', 'GET [download URL] and [download URL]: 404'],
    ['error sending request for url (https://a.test/b.exe): timed out', 'error sending request for url ([download URL]): timed out'],
    ['Fetched https://cdn.test/latest.json. Then failed.', 'Fetched [download URL]. Then failed.'],
    ['The signature verification failed', 'The signature verification failed'],
    ['ftp://files.test/x stays', 'ftp://files.test/x stays'],
  ])('%s', (detail, reported) => {
    expect(scrubUpdateFailure(detail)).toBe(reported);
  });

  it('cuts to 1,200 characters after replacing addresses, counting characters rather than UTF-16 units', () => {
    expect(scrubUpdateFailure('x'.repeat(5000))).toHaveLength(1200);
    const emoji = scrubUpdateFailure('😀'.repeat(1300));
    expect(Array.from(emoji)).toHaveLength(1200);
    const address = `${'y'.repeat(1190)} https://very.long.example/${'z'.repeat(500)}`;
    expect(scrubUpdateFailure(address)).toBe(`${'y'.repeat(1190)} [download URL]`.slice(0, 1200));
  });

  it('reads the text of strings, errors and other values', () => {
    expect(failureText('plain')).toBe('plain');
    expect(failureText(new Error('broken'))).toBe('broken');
    expect(failureText({ code: 7 })).toBe('{"code":7}');
  });
});

function updater(change: Partial<UpdaterDeps> = {}) {
  const states: BannerState[] = [];
  const reportFailure = vi.fn(async () => undefined);
  const deps: UpdaterDeps = {
    storeManaged: async () => false,
    check: async () => null,
    relaunch: async () => undefined,
    installedVersion: async () => '1.0.35',
    reportFailure,
    onChange: (state) => states.push(state),
    ...change,
  };
  const last = () => states.at(-1);
  return { controller: new UpdateController(deps), states, last, reportFailure };
}

const offer = (install: () => Promise<void>): OfferedUpdate => ({ version: '2.0.0', downloadAndInstall: install, close: async () => undefined });

describe('update checks', () => {
  it('reports every outcome of a requested check and stays silent on timed ones', async () => {
    const quiet = updater();
    await quiet.controller.check(false);
    expect(quiet.states).toEqual([]);

    const none = updater();
    await none.controller.check(true);
    expect(none.last()).toEqual({ kind: 'notice', text: 'No newer desktop installer is available on this channel. Installed version: 1.0.35.' });

    const unknownVersion = updater({ installedVersion: async () => Promise.reject('no') });
    await unknownVersion.controller.check(true);
    expect(unknownVersion.last()).toEqual({ kind: 'notice', text: UPDATE_TEXTS.noUpdate });

    const failing = updater({ check: async () => Promise.reject('feed unreachable') });
    await failing.controller.check(false);
    expect(failing.states).toEqual([]);
    await failing.controller.check(true);
    expect(failing.last()).toEqual({ kind: 'notice', text: 'Updates could not be checked. Try again later.' });
  });

  it('leaves store-managed editions to the store without asking the updater', async () => {
    const check = vi.fn(async () => null);
    const { controller, last } = updater({ storeManaged: async () => true, check });
    await controller.check(true);
    expect(last()).toEqual({ kind: 'notice', text: UPDATE_TEXTS.storeManaged });
    expect(check).not.toHaveBeenCalled();
  });

  it('offers an available update and skips a check while one runs', async () => {
    let answer!: (update: OfferedUpdate) => void;
    const check = vi.fn(() => new Promise<OfferedUpdate | null>((resolve) => (answer = resolve)));
    const { controller, last } = updater({ check });
    const first = controller.check(false);
    await vi.waitFor(() => expect(check).toHaveBeenCalled());
    await controller.check(true);
    answer(offer(async () => undefined));
    await first;
    expect(check).toHaveBeenCalledTimes(1);
    expect(last()).toEqual({ kind: 'available', text: 'Moxlin 2.0.0 is ready. Save your work and finish calls before restarting.' });
  });
});

describe('installing', () => {
  it('reports a failed install with addresses scrubbed, as phase install', async () => {
    const { controller, last, reportFailure } = updater({
      check: async () => offer(async () => Promise.reject('download https://cdn.test/moxlin.AppImage failed')),
    });
    await controller.check(false);
    await controller.install();
    expect(reportFailure).toHaveBeenCalledWith('install', 'download [download URL] failed');
    expect(last()).toEqual({ kind: 'notice', text: UPDATE_TEXTS.installFailed });
  });

  it('reports a failed restart as phase restart, and every later check only repeats what to do', async () => {
    const relaunch = vi.fn(async () => Promise.reject(new Error('restart refused')));
    const check = vi.fn(async () => offer(async () => undefined));
    const { controller, states, last, reportFailure } = updater({ check, relaunch });
    await controller.check(false);
    await controller.install();
    expect(states.map((s) => s.kind)).toEqual(['available', 'busy', 'notice']);
    expect(reportFailure).toHaveBeenCalledWith('restart', 'restart refused');
    await controller.check(false);
    expect(check).toHaveBeenCalledTimes(1);
    expect(last()).toEqual({ kind: 'notice', text: 'The update was installed. Quit Moxlin and open it again to finish.' });
  });
});

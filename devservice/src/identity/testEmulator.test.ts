// The test run's shared Auth emulator: which one the marker names, and emptying it between test
// files (mails of every kind used up, accounts deleted). Emptying runs against an emulator of
// this file's own, since the suite's shared one serves the other files at the same time.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startEmulator, type RunningEmulator } from './authEmulator.js';
import { resetEmulator, TEST_EMULATOR_MARKER, testRunEmulator } from './testEmulator.js';

const PROJECT = 'demo-moxlin';

describe("the run's emulator marker", () => {
  const dir = mkdtempSync(join(tmpdir(), 'moxlin-marker-'));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  const marker = (name: string, text: string) => {
    writeFileSync(join(dir, name), text);
    return { [TEST_EMULATOR_MARKER]: join(dir, name) };
  };

  it.each([
    ['no marker: no run emulator', () => ({}), { ok: true, host: null }],
    ['a loopback host', () => marker('good.json', '{"host":"127.0.0.1:9099","pid":1}'), { ok: true, host: '127.0.0.1:9099' }],
    ['another machine', () => marker('remote.json', '{"host":"10.0.0.2:9099","pid":1}'), { ok: false }],
    ['not JSON', () => marker('broken.json', 'host=127.0.0.1'), { ok: false }],
    ['a marker that is gone', () => ({ [TEST_EMULATOR_MARKER]: join(dir, 'missing.json') }), { ok: false }],
  ])('%s', (_, env, expected) => {
    const found = testRunEmulator(env());
    expect(found).toMatchObject(expected);
    if (!found.ok) expect(found.message).toMatch(/marker/);
  });
});

describe('emptying the emulator', () => {
  let emulator: RunningEmulator;
  beforeAll(async () => {
    // Never a developer's emulator named in the environment: this test deletes every account.
    const named = process.env.MOXLIN_AUTH_EMULATOR_HOST;
    delete process.env.MOXLIN_AUTH_EMULATOR_HOST;
    try {
      emulator = await startEmulator();
    } finally {
      if (named !== undefined) process.env.MOXLIN_AUTH_EMULATOR_HOST = named;
    }
  }, 150_000);
  afterAll(() => emulator?.stop());

  const call = async (path: string, body: unknown) => {
    const answer = await fetch(`http://${emulator.host}/identitytoolkit.googleapis.com/v1/${path}?key=test`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
    return { status: answer.status, body: (await answer.json()) as Record<string, unknown> };
  };
  const mails = async () =>
    ((await (await fetch(`http://${emulator.host}/emulator/v1/projects/${PROJECT}/oobCodes`)).json()) as { oobCodes: { requestType: string }[] }).oobCodes;

  it('uses up every mail and deletes every account, so the next file starts from nothing', async () => {
    expect((await call('accounts:signUp', { email: 'ada@reset.test', password: 'secret-1', returnSecureToken: true })).status).toBe(200);
    const continueUrl = 'http://127.0.0.1:5180/signin/finish';
    await call('accounts:sendOobCode', { requestType: 'EMAIL_SIGNIN', email: 'ada@reset.test', continueUrl, canHandleCodeInApp: true });
    await call('accounts:sendOobCode', { requestType: 'EMAIL_SIGNIN', email: 'new@reset.test', continueUrl, canHandleCodeInApp: true });
    await call('accounts:sendOobCode', { requestType: 'PASSWORD_RESET', email: 'ada@reset.test' });
    expect((await mails()).map((m) => m.requestType).sort()).toEqual(['EMAIL_SIGNIN', 'EMAIL_SIGNIN', 'PASSWORD_RESET']);

    expect(await resetEmulator(emulator.host, PROJECT)).toEqual({ ok: true });
    expect(await mails()).toEqual([]);
    const signIn = await call('accounts:signInWithPassword', { email: 'ada@reset.test', password: 'secret-1', returnSecureToken: true });
    expect(signIn.status).toBe(400);
    // An emptied emulator takes the same accounts again, as the next file's seed does.
    expect((await call('accounts:signUp', { email: 'ada@reset.test', password: 'secret-1', returnSecureToken: true })).status).toBe(200);
  });

  it('says so when the emulator does not answer', async () => {
    const gone = await resetEmulator('127.0.0.1:9', PROJECT);
    expect(gone).toMatchObject({ ok: false, message: expect.stringContaining('could not be emptied') });
  });
});

// @vitest-environment jsdom
// Email links against a real HTTP server on loopback: asking for a link (and the identity
// provider's own email when the service cannot), the relay list, which browser gets a code
// when the link opens, and typing that code with every way it can fail.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { json, startApiServer, type ApiServer } from '../service/testing/apiServer';
import { FakeSlotClient } from '../session/testing/fakeSlotClient';
import { RELAY_CODE_MESSAGES } from './messages';

let api: ApiServer;
let emailLink: typeof import('./emailLink');

beforeAll(async () => {
  api = await startApiServer();
  vi.doMock('../config', () => ({ config: { apiOrigin: api.origin } }));
  emailLink = await import('./emailLink');
});
afterAll(() => api.close());
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  api.calls.length = 0;
});

const FIELDS = { email: 'ada@moxlin.test', origin: 'https://app.moxlin.test', next: '/tasks', slot: 2 };

describe('asking for a link', () => {
  it('sends the continue address with next, slot and a fresh relay, and remembers both', async () => {
    api.on('POST /auth/email-link', (_call, res) => json(res, 200, {}));
    const client = new FakeSlotClient(2);
    const sent = await emailLink.sendEmailLink(FIELDS, { client });
    expect(sent.ok).toBe(true);
    const relay = (sent as { value: string }).value;
    expect(relay).toMatch(/^[0-9a-f]{32}$/);
    expect(JSON.parse(api.calls[0]!.body)).toEqual({
      email: 'ada@moxlin.test',
      continue_url: `https://app.moxlin.test/signin/finish?next=%2Ftasks&slot=2&relay=${relay}`,
      relay,
    });
    expect(api.calls[0]!.headers.authorization).toBeUndefined();
    expect([localStorage.getItem('moxlin.emailForSignIn'), JSON.parse(localStorage.getItem('moxlin.relays')!)[0]]).toEqual(['ada@moxlin.test', relay]);
    expect(client.sentLinks).toEqual([]);
  });

  it('leaves out next and slot when they are the defaults, and keeps the ten newest relays', () => {
    expect(emailLink.continueUrlFor({ origin: 'https://a.test', next: '/', slot: 0, relay: 'r' })).toBe('https://a.test/signin/finish?relay=r');
    localStorage.setItem('moxlin.relays', JSON.stringify(Array.from({ length: 10 }, (_, i) => `old${i}`)));
    return emailLink.sendEmailLink({ ...FIELDS, email: 'x@moxlin.test' }, { client: new FakeSlotClient(0) }).then(() => {
      const relays = JSON.parse(localStorage.getItem('moxlin.relays')!) as string[];
      expect([relays.length, relays[1], relays[9]]).toEqual([10, 'old0', 'old8']);
    });
  });

  it.each([
    ['the service fails', 500, 'identity provider', true],
    ['the service is unreachable', 0, 'identity provider', true],
    ['the service refuses the address', 400, 'That email cannot get links.', false],
  ])('when %s: %s', async (_case, status, _via, fallback) => {
    if (status === 0) vi.doMock('../config', () => ({ config: { apiOrigin: 'http://127.0.0.1:1' } }));
    vi.resetModules();
    const fresh = await import('./emailLink');
    api.on('POST /auth/email-link', (_call, res) => json(res, status, { code: 'x', message: 'That email cannot get links.' }));
    const client = new FakeSlotClient(0);
    const sent = await fresh.sendEmailLink(FIELDS, { client });
    expect(client.sentLinks.length).toBe(fallback ? 1 : 0);
    expect(sent).toEqual(fallback ? { ok: true, value: expect.any(String) } : { ok: false, message: 'That email cannot get links.' });
    vi.doMock('../config', () => ({ config: { apiOrigin: api.origin } }));
  });

  it('says it could not send when neither the service nor the identity provider can', async () => {
    api.on('POST /auth/email-link', (_call, res) => json(res, 500, { code: 'internal', message: 'Broken.' }));
    const client = new FakeSlotClient(0);
    client.sendSignInLink = async () => {
      throw new Error('quota');
    };
    expect(await emailLink.sendEmailLink(FIELDS, { client })).toEqual({ ok: false, message: "We couldn't send that link. Try again in a moment." });
  });
});

describe('opening a link', () => {
  const isLink = (href: string) => new URL(href).searchParams.get('mode') === 'signIn';
  it.each([
    ['https://a.test/signin/finish?mode=signIn&oobCode=1&relay=mine', ['mine'], 'signIn'],
    ['https://a.test/signin/finish?mode=signIn&oobCode=1&relay=theirs', ['mine'], 'relay'],
    ['https://a.test/signin/finish?mode=signIn&oobCode=1', [], 'signIn'],
    ['https://a.test/signin/finish?relay=theirs', [], 'notALink'],
  ])('%s with relays %j: %s', (href, relays, kind) => {
    expect(emailLink.finishStepOf(href, isLink, relays).kind).toBe(kind);
  });

  it('hands a link opened elsewhere to the service and shows its code', async () => {
    api.on('POST /auth/relay/hand', (_call, res) => json(res, 200, { code: '482913' }));
    const href = 'https://a.test/signin/finish?mode=signIn&oobCode=1&relay=r1';
    expect(await emailLink.codeForLink('r1', href)).toEqual({ ok: true, value: '482913' });
    expect(JSON.parse(api.calls[0]!.body)).toEqual({ nonce: 'r1', link: href });
  });
});

describe('typing the code', () => {
  it.each([
    ['the link it stands for', 200, { link: 'https://a.test/?mode=signIn&oobCode=9' }, { ok: true, value: 'https://a.test/?mode=signIn&oobCode=9' }],
    ["the service's own message", 400, { code: 'bad_request', message: 'That code is wrong. Check it and try again.' }, { ok: false, message: 'That code is wrong. Check it and try again.' }],
    ['the fallback when the service says nothing', 502, 'not json', { ok: false, message: RELAY_CODE_MESSAGES.unchecked }],
    ['no link in the answer', 200, {}, { ok: false, message: RELAY_CODE_MESSAGES.noLink }],
  ])('gives %s', async (_case, status, body, expected) => {
    api.on('POST /auth/relay/take', (_call, res) => (typeof body === 'string' ? res.writeHead(status).end(body) : json(res, status, body)));
    expect(await emailLink.linkForCode('r1', ' 123456 ')).toEqual(expected);
    expect(JSON.parse(api.calls.at(-1)!.body)).toEqual({ nonce: 'r1', code: '123456' });
    expect(api.calls.at(-1)!.headers.authorization).toBeUndefined();
  });

  it('gives the time-out text after 15 seconds without an answer', async () => {
    api.on('POST /auth/relay/take', () => undefined);
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const result = emailLink.linkForCode('r1', '123456');
    await vi.waitFor(() => expect(api.calls.length).toBe(1), { interval: 5 });
    await vi.advanceTimersByTimeAsync(emailLink.RELAY_TAKE_LIMIT_MS);
    expect(await result).toEqual({ ok: false, message: RELAY_CODE_MESSAGES.timeout });
  });

  it('gives the network text when the service cannot be reached', async () => {
    vi.doMock('../config', () => ({ config: { apiOrigin: 'http://127.0.0.1:1' } }));
    vi.resetModules();
    const unreachable = await import('./emailLink');
    expect(await unreachable.linkForCode('r1', '123456')).toEqual({ ok: false, message: RELAY_CODE_MESSAGES.network });
    vi.doMock('../config', () => ({ config: { apiOrigin: api.origin } }));
  });
});

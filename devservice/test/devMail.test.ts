import { randomBytes } from 'node:crypto';
import { request as httpRequest } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import type { Mail } from '../src/devmail/mailbox.js';
import { api, freshAccount, removeDataDir, signIn, signInWithLink, startTestService, type TestService } from './support.js';

const WEB = 'https://app.moxlin.test';

let service: TestService;
beforeAll(async () => {
  service = await startTestService({ webAppOrigin: WEB }, { tls: null });
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const continueUrl = () => {
  const relay = randomBytes(16).toString('hex');
  return { relay, url: `${WEB}/signin/finish?relay=${relay}` };
};

/** The web client's usual road: the service asks the emulator to mail the link. */
async function linkThroughService(email: string): Promise<void> {
  const { relay, url } = continueUrl();
  const answer = await api(service.origin, '/auth/email-link', { body: { email, continue_url: url, relay } });
  expect(answer.status).toBe(204);
}

/** The web client's fallback road: its identity client asks the emulator itself. */
async function linkThroughIdentityClient(email: string): Promise<void> {
  const response = await fetch(`http://${inject('emulatorHost')}/identitytoolkit.googleapis.com/v1/accounts:sendOobCode?key=test-key`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ requestType: 'EMAIL_SIGNIN', email, continueUrl: continueUrl().url, canHandleCodeInApp: true }),
  });
  expect(response.status).toBe(200);
}

/** The emulator's own list of what it would have mailed to `email`, oldest first. */
async function emulatorLinks(email: string): Promise<string[]> {
  const response = await fetch(`http://${inject('emulatorHost')}/emulator/v1/projects/demo-moxlin/oobCodes`);
  const { oobCodes } = (await response.json()) as { oobCodes: { email: string; oobLink: string }[] };
  return oobCodes.filter((c) => c.email === email).map((c) => c.oobLink);
}

async function mailsTo(email: string): Promise<Mail[]> {
  const response = await fetch(`${service.origin}/dev/mail.json`);
  expect(response.status).toBe(200);
  const { mails } = (await response.json()) as { mails: Mail[] };
  return mails.filter((m) => m.recipient === email);
}

describe('the dev mailbox', () => {
  it('lists the links mailed by either road, newest first, as the emulator made them', async () => {
    const { email } = await freshAccount('mailbox');
    await linkThroughService(email);
    await linkThroughIdentityClient(email);
    const mails = await mailsTo(email);
    expect(mails.map((m) => m.link)).toEqual((await emulatorLinks(email)).reverse());
    expect(mails).toHaveLength(2);
    for (const mail of mails) {
      expect(mail).toMatchObject({ recipient: email, kind: 'Sign-in link', request_type: 'EMAIL_SIGNIN', used: false, new_email: null });
      expect(Date.parse(mail.seen_at)).toBeGreaterThan(Date.now() - 60_000);
    }
  });

  it('keeps a link after it was used, marked as used', async () => {
    const account = await freshAccount('used');
    await linkThroughService(account.email);
    const [mail] = await mailsTo(account.email);
    expect(await signInWithLink(account.email, mail!.link)).toEqual({ status: 200, uid: account.uid });
    expect(await emulatorLinks(account.email)).toEqual([]);
    expect(await mailsTo(account.email)).toEqual([{ ...mail, used: true }]);
  });

  it('leaves out the links the service answers instead of mailing them', async () => {
    const account = await freshAccount('handed');
    const answer = await api(service.origin, '/auth/desktop', { token: await signIn(account.email, account.password), method: 'POST' });
    expect(answer.status).toBe(200);
    expect(await emulatorLinks(account.email)).toEqual([answer.body.link]);
    expect(await mailsTo(account.email)).toEqual([]);
  });

  it('shows each mail on a page with the link to click, escaped, and no script allowed', async () => {
    const { email } = await freshAccount('page');
    await linkThroughService(email);
    const [link] = await emulatorLinks(email);
    const response = await fetch(`${service.origin}/dev/mail`);
    expect(response.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(response.headers.get('content-security-policy')).toContain("default-src 'none'");
    const page = await response.text();
    const escaped = link!.replaceAll('&', '&amp;');
    expect(page).toContain(`<a href="${escaped}" rel="noreferrer">${escaped}</a>`);
    expect(page).toContain(`<td>${email}</td>`);
  });
});

/** A GET with a Host header of our choosing (fetch does not let a caller set it). */
function getWithHost(origin: string, path: string, host: string): Promise<{ status: number; body: any }> {
  return new Promise((resolve, reject) => {
    const request = httpRequest(`${origin}${path}`, { headers: { host } }, (response) => {
      let text = '';
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => resolve({ status: response.statusCode ?? 0, body: JSON.parse(text) }));
    });
    request.on('error', reject);
    request.end();
  });
}

describe('where there is no dev mailbox', () => {
  it.each(['/dev/mail', '/dev/mail.json'])('%s is not found on a service that verifies real tokens', async (path) => {
    const signed = await startTestService({ authMode: 'signed' }, { tls: null });
    try {
      const response = await fetch(`${signed.origin}${path}`);
      expect([response.status, ((await response.json()) as { code: string }).code]).toEqual([404, 'not_found']);
    } finally {
      await signed.close();
      removeDataDir(signed);
    }
  });

  it.each([
    ['a page of another site whose name leads here', 'mail.evil.test'],
    ['an address of this machine that is not loopback', '192.0.2.10:5180'],
  ])('is not found when addressed as %s', async (_case, host) => {
    for (const path of ['/dev/mail', '/dev/mail.json']) {
      const answer = await getWithHost(service.origin, path, host);
      expect([answer.status, answer.body.code]).toEqual([404, 'not_found']);
    }
  });
});

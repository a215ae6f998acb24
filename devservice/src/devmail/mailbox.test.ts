import { describe, expect, it, vi } from 'vitest';
import type { OutOfBandCode } from '../auth/identityToolkit.js';
import { failed, ok, type Result } from '../http/failure.js';
import { DevMailbox, MAILBOX_LIMIT, type Mail } from './mailbox.js';

const code = (n: number, over: Partial<OutOfBandCode> = {}): OutOfBandCode => ({
  email: `p${n}@moxlin.test`,
  requestType: 'EMAIL_SIGNIN',
  oobCode: `code-${n}`,
  oobLink: `http://127.0.0.1:9099/emulator/action?oobCode=code-${n}`,
  ...over,
});

/** A mailbox over a list the test changes, as the emulator's would. */
function mailboxOver(initial: OutOfBandCode[]) {
  let listed: Result<OutOfBandCode[]> = ok(initial);
  const mailbox = new DevMailbox(async () => listed);
  return { mailbox, set: (codes: OutOfBandCode[]) => (listed = ok(codes)), fail: () => (listed = failed(500, 'internal', 'Away.')) };
}

describe('DevMailbox', () => {
  it('answers newest first, keeps used codes, and keeps what it read when the emulator is away', async () => {
    const box = mailboxOver([code(1), code(2, { requestType: 'VERIFY_AND_CHANGE_EMAIL', newEmail: 'new@moxlin.test' })]);
    await box.mailbox.refresh();
    box.set([code(2, { requestType: 'VERIFY_AND_CHANGE_EMAIL', newEmail: 'new@moxlin.test' }), code(3)]);
    const read = await box.mailbox.refresh();
    expect(read.ok && read.value.map((m) => [m.recipient, m.kind, m.new_email, m.used])).toEqual([
      ['p3@moxlin.test', 'Sign-in link', null, false],
      ['p2@moxlin.test', 'Email change', 'new@moxlin.test', false],
      ['p1@moxlin.test', 'Sign-in link', null, true],
    ]);
    box.fail();
    expect((await box.mailbox.refresh()).ok).toBe(false);
    expect(box.mailbox.list()).toHaveLength(3);
  });

  it('leaves out a handed-out link whether it was told before or after reading it', async () => {
    const box = mailboxOver([code(1), code(2)]);
    box.mailbox.linkHandedOut(code(1).oobLink);
    await box.mailbox.refresh();
    box.mailbox.linkHandedOut(code(2).oobLink);
    box.set([code(1), code(2), code(3)]);
    const read = await box.mailbox.refresh();
    expect(read.ok && read.value.map((m) => m.recipient)).toEqual(['p3@moxlin.test']);
  });

  it("lists the service's own mails among the emulator's by when they were sent, never as used", async () => {
    let minute = 0;
    let listed = [code(1)];
    const mailbox = new DevMailbox(async () => ok(listed), () => new Date(Date.UTC(2026, 0, 1, 0, minute)));
    await mailbox.refresh();
    minute = 1;
    mailbox.deliver({ recipient: 'guest@example.org', kind: 'Meeting invitation', request_type: 'MEETING_INVITATION', link: 'http://127.0.0.1:5180/meet/t' });
    minute = 2;
    listed = [code(2)];
    const read = await mailbox.refresh();
    expect(read.ok && read.value.map((m) => [m.recipient, m.used])).toEqual([['p2@moxlin.test', false], ['guest@example.org', false], ['p1@moxlin.test', true]]);
  });

  it(`keeps the latest ${MAILBOX_LIMIT} mails`, async () => {
    const codes = Array.from({ length: MAILBOX_LIMIT + 2 }, (_, n) => code(n));
    const box = mailboxOver(codes);
    const read = await box.mailbox.refresh();
    expect(read.ok && [read.value.length, read.value.at(-1)!.recipient]).toEqual([MAILBOX_LIMIT, 'p2@moxlin.test']);
  });

  it('announces each mail that arrives once, even when a page read it first, and not those there at the start', async () => {
    const box = mailboxOver([code(1)]);
    const told: Mail[] = [];
    box.mailbox.watch((mail) => told.push(mail), 10);
    try {
      await vi.waitFor(() => expect(box.mailbox.list()).toHaveLength(1));
      box.set([code(1), code(2)]);
      await box.mailbox.refresh(); // the page, between two turns of the watch
      box.set([code(1), code(2), code(3)]);
      await vi.waitFor(() => expect(told.map((m) => m.recipient)).toEqual(['p2@moxlin.test', 'p3@moxlin.test']));
      await new Promise((r) => setTimeout(r, 50));
      expect(told).toHaveLength(2);
    } finally {
      box.mailbox.stop();
    }
  });
});

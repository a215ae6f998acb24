/**
 * `/dev/mail` (the page) and `/dev/mail.json` (the same list for tests and scripts). Registered
 * only when the service runs against the Auth emulator. The list holds working sign-in links to
 * any account, so it is answered only to this machine, addressed by a loopback name: a request
 * from elsewhere, or from a page of another site that rebinds its name to 127.0.0.1, gets the
 * same "not found" as a service without a mailbox.
 */
import type { FastifyInstance, FastifyRequest } from 'fastify';
import { sendFailure } from '../http/failure.js';
import type { DevMailbox, Mail } from './mailbox.js';
import { MAIL_PAGE_POLICY, mailPage } from './mailPage.js';

export const MAIL_PAGE_PATH = '/dev/mail';

const LOOPBACK_NAMES = new Set(['127.0.0.1', 'localhost', '[::1]']);

function hostName(host: string): string {
  // "[::1]:5180" keeps its brackets; "127.0.0.1:5180" and "localhost" lose the port.
  const bracket = host.indexOf(']');
  if (bracket >= 0) return host.slice(0, bracket + 1);
  return host.split(':')[0]!;
}

function fromThisMachine(request: FastifyRequest): boolean {
  const peer = request.socket.remoteAddress ?? '';
  const loopbackPeer = peer === '::1' || /^(::ffff:)?127\./.test(peer);
  const host = request.headers.host;
  return loopbackPeer && typeof host === 'string' && LOOPBACK_NAMES.has(hostName(host.toLowerCase()));
}

/** The page lists what was read before when the emulator cannot be read now, and says so. */
async function readMail(mailbox: DevMailbox): Promise<{ mails: Mail[]; problem: string | null }> {
  const read = await mailbox.refresh();
  return read.ok ? { mails: read.value, problem: null } : { mails: mailbox.list(), problem: read.failure.message };
}

export function registerDevMailRoutes(app: FastifyInstance, mailbox: DevMailbox): void {
  app.get(MAIL_PAGE_PATH, async (request, reply) => {
    if (!fromThisMachine(request)) return reply.callNotFound();
    const { mails, problem } = await readMail(mailbox);
    return reply
      .header('Cache-Control', 'no-store')
      .header('Content-Security-Policy', MAIL_PAGE_POLICY)
      .header('Referrer-Policy', 'no-referrer')
      .header('X-Content-Type-Options', 'nosniff')
      .type('text/html; charset=utf-8')
      .send(mailPage(mails, problem));
  });

  app.get(`${MAIL_PAGE_PATH}.json`, async (request, reply) => {
    if (!fromThisMachine(request)) return reply.callNotFound();
    reply.header('Cache-Control', 'no-store');
    const read = await mailbox.refresh();
    // Tests read this form: a mailbox that cannot be read now is an error, not an empty list.
    return read.ok ? reply.send({ mails: read.value }) : sendFailure(request, reply, { ...read.failure, status: 502 });
  });
}

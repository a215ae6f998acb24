/**
 * The sign-in operations (`/auth/...`). Most run before anyone is signed in and are public:
 * requesting an email link, the relay of a link opened in another browser, joining a provider
 * to the account that already owns its email, and trouble reports. The desktop hand-off and the
 * mobile approval act for an account and need its token.
 *
 * Errors of the relay code screen, which shows the message as is:
 *   404 relay_not_found     no link was handed over for this nonce (not opened elsewhere yet)
 *   400 relay_code_wrong    the code does not open the link kept for this nonce
 *   410 relay_code_expired  the code is older than 30 minutes
 *   410 relay_code_used     the code was already taken (or, when handing, the relay is spent)
 * None of them is a 2xx without a link, nor a 500, so the page never mistakes them for a
 * missing link or an unreachable service.
 *
 * Nothing here logs a body: links, codes and tokens never reach the log.
 */
import type { FastifyInstance, FastifyPluginAsync } from 'fastify';
import type { Db } from '../db/database.js';
import { IdentityToolkit } from '../auth/identityToolkit.js';
import { storeMobileApproval } from '../auth/mobileApprovals.js';
import { PROVIDER_IDS, provesEmail, type ProviderId } from '../auth/providerToken.js';
import { RelayStore } from '../auth/relays.js';
import { recordTrouble } from '../auth/trouble.js';
import { checkContinueUrl, checkRelayedLink, finishPageOf } from '../auth/webLinks.js';
import type { DevMailbox } from '../devmail/mailbox.js';
import { answer, badRequest, conflict, forbidden, sendFailure, type Result } from '../http/failure.js';
import { typed } from '../http/typedRoutes.js';
import { authenticator, currentUser } from '../identity/authenticate.js';
import type { Settings } from '../settings.js';

export interface AuthRouteParts {
  db: Db;
  settings: Settings;
  /** The relay's clock (tests move it). */
  now?: () => number;
  /** Told of the links answered here, so the dev mailbox does not list them as mailed. */
  mailbox?: DevMailbox | null;
}

const EMAIL = { type: 'string', minLength: 3, maxLength: 254 } as const;
const NONCE = { type: 'string', pattern: '^[0-9a-f]{32}$' } as const;
const TOKEN = { type: 'string', maxLength: 16384 } as const;

/** A body of exactly these fields, every one required. */
const body = <const Properties extends Record<string, object>>(properties: Properties) =>
  ({
    body: { type: 'object', required: Object.keys(properties) as (keyof Properties & string)[], additionalProperties: false, properties },
  }) as const;

const looksLikeEmail = (email: string): boolean => /^[^\s@]+@[^\s@]+$/.test(email);
const BAD_EMAIL = "That email doesn't look right. Check it and try again.";

export function authRoutes({ db, settings, now = Date.now, mailbox = null }: AuthRouteParts): FastifyPluginAsync {
  const toolkit = new IdentityToolkit(settings, { linkHandedOut: (link) => mailbox?.linkHandedOut(link) });
  const relays = new RelayStore(db, now);
  const finishPage = finishPageOf(settings.webAppOrigin);

  return async (untyped: FastifyInstance) => {
    const app = typed(untyped);
    app.post('/auth/email-link', { schema: body({ email: EMAIL, continue_url: { type: 'string', maxLength: 4096 }, relay: NONCE }) }, async (request, reply) => {
      const { email, continue_url: continueUrl, relay } = request.body;
      if (!looksLikeEmail(email.trim())) return sendFailure(request, reply, badRequest(BAD_EMAIL).failure);
      const target = checkContinueUrl(continueUrl, relay, settings.webAppOrigin);
      if (!target.ok) return sendFailure(request, reply, target.failure);
      return answer(request, reply, await toolkit.sendSignInLink(email.trim(), continueUrl), 204);
    });

    app.post('/auth/relay/hand', { schema: body({ nonce: NONCE, link: { type: 'string', maxLength: 16384 } }) }, async (request, reply) => {
      const { nonce, link } = request.body;
      const checked = checkRelayedLink(link, nonce, settings.webAppOrigin);
      if (!checked.ok) return sendFailure(request, reply, checked.failure);
      return answer(request, reply, mapValue(relays.hand(nonce, link), (code) => ({ code })));
    });

    app.post('/auth/relay/take', { schema: body({ nonce: NONCE, code: { type: 'string', maxLength: 20 } }) }, async (request, reply) => {
      const { nonce, code } = request.body;
      return answer(request, reply, mapValue(relays.take(nonce, code), (link) => ({ link })));
    });

    app.post(
      '/auth/same-email',
      { schema: body({ provider: { type: 'string', enum: [...PROVIDER_IDS] }, email: EMAIL, access_token: TOKEN, id_token: TOKEN }) },
      async (request, reply) => {
        const { provider, email, access_token: accessToken, id_token: idToken } = request.body;
        const address = email.trim().toLowerCase();
        if (!looksLikeEmail(address)) return sendFailure(request, reply, badRequest(BAD_EMAIL).failure);
        const proof = provesEmail(provider, address, { accessToken, idToken });
        if (!proof.ok) return sendFailure(request, reply, forbidden(proof.message).failure);
        const link = await toolkit.signInLink(address, finishPage);
        return answer(request, reply, mapValue(link, (value) => ({ email: address, link: value })));
      },
    );

    app.post(
      '/auth/trouble',
      {
        schema: body({
          code: { type: 'string', minLength: 1, maxLength: 200 },
          method: { type: 'string', minLength: 1, maxLength: 50 },
          redirect: { type: 'boolean' },
          adding: { type: 'boolean' },
          browser: { type: 'string', pattern: '^(Chrome iOS|Firefox iOS|Safari iOS|Android|desktop)(, installed)?$' },
        }),
      },
      async (request, reply) => {
        recordTrouble(db, request.body);
        return reply.code(204).send();
      },
    );

    await app.register(async (untypedSignedIn) => {
      const signedIn = typed(untypedSignedIn);
      signedIn.addHook('onRequest', authenticator(db, settings));

      // The browser's signed-in account as an email sign-in link for the desktop app.
      signedIn.post(
        '/auth/desktop',
        { schema: { body: { anyOf: [{ type: 'null' }, { type: 'object', additionalProperties: false, properties: {} }] } } },
        async (request, reply) => {
          const user = currentUser(request);
          const email = await toolkit.emailOf(user.uid);
          if (!email.ok) return sendFailure(request, reply, email.failure);
          if (email.value === null) {
            return sendFailure(request, reply, conflict('This account has no email address, so it cannot be handed to the desktop app. Sign in another way.').failure);
          }
          const address = email.value;
          const link = await toolkit.signInLink(address, finishPage);
          return answer(request, reply, mapValue(link, (value) => ({ uid: user.uid, email: address, link: value })));
        },
      );

      signedIn.post(
        '/auth/mobile/approve',
        {
          schema: body({
            challenge: { type: 'string', pattern: '^[A-Za-z0-9_-]{43}$' },
            refresh_token: { type: 'string', minLength: 1, maxLength: 4096 },
            api_key: { type: 'string', pattern: '^[A-Za-z0-9_-]{1,200}$' },
          }),
        },
        async (request, reply) => {
          const user = currentUser(request);
          const { challenge, refresh_token: refreshToken, api_key: apiKey } = request.body;
          // The refresh token must be this account's own: an approval hands the mobile app
          // exactly the account that approved it.
          const owner = await toolkit.refreshTokenOwner(refreshToken, apiKey);
          if (!owner.ok) return sendFailure(request, reply, owner.failure);
          if (owner.value !== user.uid) return sendFailure(request, reply, forbidden('That sign-in belongs to another account.').failure);
          return answer(request, reply, storeMobileApproval(db, { challenge, userId: user.id, refreshToken, apiKey }), 204);
        },
      );
    });
  };
}

function mapValue<T, U>(result: Result<T>, f: (value: T) => U): Result<U> {
  return result.ok ? { ok: true, value: f(result.value) } : result;
}

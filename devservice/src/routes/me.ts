/** The signed-in user's own record, sign-out, arrival record and activity reports. */
import type { FastifyInstance } from 'fastify';
import { nowIso, type Db } from '../db/database.js';
import { currentUser } from '../identity/authenticate.js';
import { userById, type UserRow } from '../identity/users.js';
import { sendFailure } from '../http/failure.js';

/** Someone not active for this long shows as away; their next report makes them active again. */
const AWAY_AFTER_MS = 5 * 60 * 1000;

export function meRecord(user: UserRow) {
  return {
    id: user.id,
    name: user.name,
    email: user.email,
    avatar_url: user.avatar_url,
    product_news: user.product_news === null ? null : user.product_news === 1,
    product_news_choice_pending: user.product_news === null,
    created_at: user.created_at,
  };
}

const arrivalValue = { anyOf: [{ type: 'string', maxLength: 2000 }, { type: 'number' }, { type: 'boolean' }, { type: 'null' }] };

export function registerMeRoutes(app: FastifyInstance, db: Db): void {
  app.get('/me', async (request) => meRecord(currentUser(request)));

  app.patch(
    '/me',
    {
      schema: {
        body: {
          type: 'object',
          minProperties: 1,
          additionalProperties: false,
          properties: {
            product_news: { type: 'boolean' },
            name: { type: 'string', minLength: 1, maxLength: 100 },
          },
        },
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const body = request.body as { product_news?: boolean; name?: string };
      const name = body.name?.trim();
      if (name === '') return sendFailure(request, reply, { status: 400, code: 'bad_request', message: 'Your name cannot be blank.' });
      db.transaction(() => {
        if (body.product_news !== undefined) db.prepare('UPDATE users SET product_news = ? WHERE id = ?').run(body.product_news ? 1 : 0, user.id);
        if (name !== undefined) db.prepare('UPDATE users SET name = ? WHERE id = ?').run(name, user.id);
      })();
      return meRecord(userById(db, user.id)!);
    },
  );

  app.post('/me/sign-out', async (request, reply) => {
    db.prepare('UPDATE users SET signed_out_at = ? WHERE id = ?').run(Date.now(), currentUser(request).id);
    return reply.code(204).send();
  });

  app.post(
    '/me/source',
    {
      schema: {
        body: { type: 'object', maxProperties: 30, propertyNames: { maxLength: 100 }, additionalProperties: arrivalValue },
      },
    },
    async (request, reply) => {
      db.prepare('INSERT INTO arrivals (user_id, record, created_at) VALUES (?, ?, ?)').run(
        currentUser(request).id,
        JSON.stringify(request.body),
        nowIso(),
      );
      return reply.code(204).send();
    },
  );

  app.post(
    '/me/availability/active',
    {
      schema: {
        body: { anyOf: [{ type: 'null' }, { type: 'object', additionalProperties: false, properties: { account: { type: 'string', maxLength: 100 } } }] },
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const account = (request.body as { account?: string } | null | undefined)?.account;
      if (account !== undefined && account.toLowerCase() !== user.id) {
        return sendFailure(request, reply, { status: 403, code: 'forbidden', message: 'This activity report names another account.' });
      }
      const before = user.last_active_at ? Date.parse(user.last_active_at) : 0;
      const now = nowIso();
      db.prepare('UPDATE users SET last_active_at = ? WHERE id = ?').run(now, user.id);
      // The answer names the availability only when it changed, so clients reload their views then.
      const changed = Date.now() - before > AWAY_AFTER_MS;
      return changed ? { availability: 'active', last_active_at: now } : { last_active_at: now };
    },
  );
}

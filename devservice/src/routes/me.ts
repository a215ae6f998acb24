/** The signed-in user's own record, sign-out, arrival record and activity reports. */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { meRecord, recordActivity, recordArrival, recordSignOut, updateProfile } from '../account/profile.js';
import { currentUser } from '../identity/authenticate.js';
import { sendFailure } from '../http/failure.js';
import { typed } from '../http/typedRoutes.js';

const arrivalValue = { anyOf: [{ type: 'string', maxLength: 2000 }, { type: 'number' }, { type: 'boolean' }, { type: 'null' }] } as const;

export function registerMeRoutes(untyped: FastifyInstance, db: Db): void {
  const app = typed(untyped);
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
      const { product_news: productNews, name } = request.body;
      const trimmed = name?.trim();
      if (trimmed === '') return sendFailure(request, reply, { status: 400, code: 'bad_request', message: 'Your name cannot be blank.' });
      return updateProfile(db, currentUser(request).id, { product_news: productNews, name: trimmed });
    },
  );

  app.post('/me/sign-out', async (request, reply) => {
    recordSignOut(db, currentUser(request).id);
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
      recordArrival(db, currentUser(request).id, request.body);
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
      const account = request.body?.account;
      if (account !== undefined && account.toLowerCase() !== user.id) {
        return sendFailure(request, reply, { status: 403, code: 'forbidden', message: 'This activity report names another account.' });
      }
      return recordActivity(db, user);
    },
  );
}

/**
 * The devservice's HTTP application: `/api/v1` behind the token check, test controls when
 * enabled, the web app for everything else, and one error shape with a request id on every
 * answer.
 */
import Fastify, { type FastifyInstance } from 'fastify';
import { randomUUID } from 'node:crypto';
import type { Db } from '../db/database.js';
import { authenticator } from '../identity/authenticate.js';
import { authRoutes } from '../routes/auth.js';
import { registerConversationRoutes } from '../routes/conversations.js';
import { registerMeRoutes } from '../routes/me.js';
import { registerProjectRoutes } from '../routes/projects.js';
import { registerSpaceRoutes } from '../routes/spaces.js';
import { registerUploadRoutes } from '../routes/uploads.js';
import { registerDevMailRoutes } from '../devmail/routes.js';
import { MediaServer } from '../meetings/mediaServer.js';
import { registerMeetingRoutes } from '../meetings/routes.js';
import { registerGuestMemberRoute, registerGuestRoutes } from '../meetings/guestRoutes.js';
import type { InvitationMail } from '../meetings/invites.js';
import { registerTaskRoutes } from '../tasks/routes.js';
import { registerTimeRoutes } from '../time/routes.js';
import { ScheduleRunner } from '../tasks/scheduleRunner.js';
import { registerClockControl, registerScheduleRoutes } from '../tasks/scheduleRoutes.js';
import { AutomationRunner } from '../tasks/automations/runner.js';
import { registerAutomationRoutes } from '../tasks/automations/routes.js';
import type { DevMailbox } from '../devmail/mailbox.js';
import type { Settings } from '../settings.js';
import type { StorageSlot } from '../uploads/storageSlot.js';
import { applyCors } from './cors.js';
import { installErrorHandling } from './errorHandling.js';
import { sendFailure } from './failure.js';
import { RequestDelays, registerTestControls } from './testControls.js';
import { registerWebApp, sendWebPage } from './webApp.js';

export interface AppParts {
  settings: Settings;
  db: Db;
  storage: StorageSlot;
  /** The dev mailbox; null when the service does not run against the Auth emulator. */
  mailbox?: DevMailbox | null;
  logger?: boolean;
}

export async function buildApp({ settings, db, storage, mailbox = null, logger = false }: AppParts): Promise<FastifyInstance> {
  const app = Fastify({
    logger,
    genReqId: () => randomUUID(),
    // A request id chosen by the caller would let one request pass for another in the logs.
    requestIdHeader: false,
    bodyLimit: settings.bodyLimitBytes,
    ajv: { customOptions: { coerceTypes: false, removeAdditional: false, allErrors: false } },
  });
  app.decorateRequest('user', null);
  installErrorHandling(app);

  // Bodies are JSON; an empty one (a bare POST) counts as no body rather than an error.
  app.removeContentTypeParser('application/json');
  app.addContentTypeParser('application/json', { parseAs: 'string' }, (_request, body, done) => {
    const text = String(body);
    if (text.trim() === '') return done(null, undefined);
    try {
      done(null, JSON.parse(text));
    } catch {
      const error = Object.assign(new Error('bad JSON'), { statusCode: 400, code: 'FST_ERR_CTP_INVALID_JSON_BODY' });
      done(error, undefined);
    }
  });

  const allowedOrigins = new Set(settings.corsOrigins);
  const delays = new RequestDelays();
  app.addHook('onRequest', async (request, reply) => {
    reply.header('X-Request-Id', request.id);
    if (applyCors(allowedOrigins, request, reply)) return reply;
    if (settings.testControls) await delays.hold(request.method, request.url);
    return undefined;
  });

  if (settings.testControls) registerTestControls(app, delays);

  // Automations run on what happens to tasks, whether people or schedules made it happen.
  const automations = new AutomationRunner(db);
  const onTriggers = (triggers: Parameters<AutomationRunner['run']>[0]) => automations.run(triggers);
  // Repeating tasks are made on the service's clock, which the test controls can move.
  const schedules = new ScheduleRunner(db, onTriggers);
  schedules.start();
  app.addHook('onClose', async () => schedules.stop());
  if (settings.testControls) registerClockControl(app, schedules);

  const media = new MediaServer(settings.media);
  // Without the emulator's mailbox there is nowhere to send mail: invitations say so.
  const sendInvitation = (mail: InvitationMail) => {
    mailbox?.deliver({ recipient: mail.to, kind: 'Meeting invitation', request_type: 'MEETING_INVITATION', link: mail.link });
    return mailbox !== null;
  };
  await app.register(
    async (api) => {
      api.get('/health', async () => ({ ok: true }));
      await api.register(authRoutes({ db, settings, mailbox }));
      registerGuestRoutes(api, db, media, settings.webAppOrigin);
      await api.register(async (signedIn) => {
        signedIn.addHook('onRequest', authenticator(db, settings));
        registerMeRoutes(signedIn, db);
        registerProjectRoutes(signedIn, db);
        registerSpaceRoutes(signedIn, db);
        registerUploadRoutes(signedIn, db, storage);
        registerConversationRoutes(signedIn, db, storage);
        registerMeetingRoutes(signedIn, db, media, { webOrigin: settings.webAppOrigin, sendInvitation });
        registerGuestMemberRoute(signedIn, db);
        registerTaskRoutes(signedIn, db, onTriggers);
        registerTimeRoutes(signedIn, db);
        registerScheduleRoutes(signedIn, db, schedules);
        registerAutomationRoutes(signedIn, db);
      });
    },
    { prefix: '/api/v1' },
  );

  if (mailbox) registerDevMailRoutes(app, mailbox);

  await registerWebApp(app, settings.webRoot);
  app.setNotFoundHandler((request, reply) => {
    // The service's own addresses are never the web app's pages, even when they answer nothing.
    if (!/^\/(api|__test|dev)\//.test(request.url)) {
      const page = sendWebPage(settings.webRoot, request, reply);
      if (page) return page;
    }
    return sendFailure(request, reply, { status: 404, code: 'not_found', message: 'There is nothing at this address.' });
  });
  return app;
}

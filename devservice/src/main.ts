/**
 * The devservice command: `serve` (the default) runs the service until it is stopped;
 * `seed [--json]` fills the database and the Auth emulator with the dev accounts and data;
 * `media-room` runs the local media room that calls connect to.
 */
import { readSettings } from './settings.js';
import { startDevService } from './server.js';
import { MAIL_PAGE_PATH } from './devmail/routes.js';
import { runSeed } from './seed/runSeed.js';
import { runMediaRoom } from './media/run.js';
import { stopOnSignals } from './stopOnSignals.js';

async function serve(): Promise<void> {
  const settings = readSettings();
  const service = await startDevService(settings, { logger: process.env.MOXLIN_DEVSERVICE_LOG === '1' });
  const uploads = service.storage.storage ? `uploads at ${service.storage.storage.origin}` : service.storage.reason;
  console.log(`devservice listening on ${service.origin} (${settings.databasePath}); ${uploads}`);
  if (settings.testControls) console.log('devservice: test controls are on');
  if (service.mailbox) {
    console.log(`devservice: mail the Auth emulator would send is at ${service.origin}${MAIL_PAGE_PATH}`);
    service.mailbox.watch((mail) => console.log(`devservice: ${mail.kind} for ${mail.recipient}: ${mail.link}`));
  }
  stopOnSignals(() => service.close());
}

async function main(): Promise<number> {
  const [command = 'serve', ...rest] = process.argv.slice(2);
  if (command === 'serve') {
    await serve();
    return -1;
  }
  if (command === 'seed') return runSeed(readSettings(), { json: rest.includes('--json') });
  if (command === 'media-room') return runMediaRoom(readSettings());
  console.error(`Unknown command "${command}". Use "serve", "seed [--json]" or "media-room".`);
  return 2;
}

main().then(
  (code) => {
    if (code >= 0) process.exit(code);
  },
  (error: unknown) => {
    console.error(`devservice: ${error instanceof Error ? error.message : String(error)}`);
    process.exit(1);
  },
);

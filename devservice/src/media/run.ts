/**
 * `media-room`: runs the local media room at the settings' LiveKit URL until it is stopped. Its
 * room records live in `<data dir>/media-room/`, so a restart keeps the rooms the service made.
 */
import { join } from 'node:path';
import type { Settings } from '../settings.js';
import { stopOnSignals } from '../stopOnSignals.js';
import { startMediaRoomServer } from './server.js';

export async function runMediaRoom(settings: Settings): Promise<number> {
  const { media } = settings;
  if (!media.localRoom) {
    console.error(`media-room: MOXLIN_MEDIA_ROOM is off; calls use the LiveKit server at ${media.url}.`);
    return 2;
  }
  const quiet = process.env.MOXLIN_MEDIA_ROOM_LOG === '0';
  const server = await startMediaRoomServer({
    host: media.localRoom.host,
    port: media.localRoom.port,
    apiKey: media.apiKey,
    apiSecret: media.apiSecret,
    recordsFile: join(settings.dataDir, 'media-room', 'rooms.json'),
    autoCreate: media.autoCreateRooms,
    departureTimeoutMs: 20_000,
    log: (line) => {
      if (!quiet) console.log(`media-room: ${line}`);
    },
  });
  console.log(`media-room listening on ${server.url}`);
  // One participant's broken connection must not end everyone's call: say so and carry on.
  process.on('unhandledRejection', (reason) => {
    console.error(`media-room: unexpected failure (the room keeps running): ${reason instanceof Error ? reason.stack ?? reason.message : String(reason)}`);
  });
  stopOnSignals(() => server.close());
  return -1;
}

import { describe, expect, it } from 'vitest';
import { readSettings } from '../settings.js';

describe('media settings', () => {
  it('default to the local media room on 127.0.0.1:7880 with the dev key and secret', () => {
    const { media } = readSettings({});
    expect(media).toMatchObject({ url: 'ws://127.0.0.1:7880', apiKey: 'moxlin-dev', localRoom: { host: '127.0.0.1', port: 7880 }, autoCreateRooms: false });
    expect(media.apiSecret.length).toBeGreaterThanOrEqual(32);
  });

  it('hand out grants for another LiveKit server when the local room is off', () => {
    const { media } = readSettings({
      MOXLIN_LIVEKIT_URL: 'wss://calls.example.org/', MOXLIN_LIVEKIT_API_KEY: 'prod-key',
      MOXLIN_LIVEKIT_API_SECRET: 'a-secret-of-the-real-server-0123456789', MOXLIN_MEDIA_ROOM: 'off',
    });
    expect(media).toEqual({ url: 'wss://calls.example.org', apiKey: 'prod-key', apiSecret: 'a-secret-of-the-real-server-0123456789', localRoom: null, autoCreateRooms: false });
  });

  it.each([
    [{ MOXLIN_LIVEKIT_URL: 'http://127.0.0.1:7880' }, 'ws:// or wss://'],
    [{ MOXLIN_LIVEKIT_URL: 'wss://calls.example.org' }, 'MOXLIN_MEDIA_ROOM=off'],
    [{ MOXLIN_LIVEKIT_URL: 'ws://127.0.0.1' }, 'with a port'],
    [{ MOXLIN_LIVEKIT_API_SECRET: 'short' }, 'at least 32 characters'],
    [{ MOXLIN_MEDIA_ROOM: 'remote' }, '"local" or "off"'],
  ])('refuse %o with a sentence', (env, words) => {
    expect(() => readSettings(env)).toThrow(words);
  });
});

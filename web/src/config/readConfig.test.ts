import { describe, expect, it } from 'vitest';
import { DEV_DEFAULTS, readConfig } from './readConfig';

describe('build settings', () => {
  it.each([
    ['no settings: the local dev stack with its emulator', {}, DEV_DEFAULTS.authEmulator],
    ['a real service origin: no emulator unless named', { VITE_MOXLIN_API_ORIGIN: 'https://api.moxlin.example' }, null],
    ['a real service origin with an emulator named', { VITE_MOXLIN_API_ORIGIN: 'https://api.moxlin.example', VITE_MOXLIN_AUTH_EMULATOR: 'http://127.0.0.1:9199' }, 'http://127.0.0.1:9199'],
    ['loopback service with the emulator switched off', { VITE_MOXLIN_AUTH_EMULATOR: 'off' }, null],
    ['localhost service origin', { VITE_MOXLIN_API_ORIGIN: 'http://localhost:5180' }, DEV_DEFAULTS.authEmulator],
  ])('%s', (_case, env, emulator) => {
    expect(readConfig(env).authEmulator).toBe(emulator);
  });

  it('refuses an origin that is not http or https', () => {
    expect(() => readConfig({ VITE_MOXLIN_API_ORIGIN: 'ftp://files.example' })).toThrow('VITE_MOXLIN_API_ORIGIN must be an http or https origin');
  });
});

import { describe, expect, it } from 'vitest';
import { readSettings } from './settings.js';

// With the Auth emulator the service trusts unsigned tokens: anyone who can reach it can be anyone.
describe('where the service listens', () => {
  it.each([
    ['MOXLIN_DEVSERVICE_HOST', '0.0.0.0'],
    ['MOXLIN_DEVSERVICE_HOST', '192.168.1.20'],
    ['MOXLIN_DEVSERVICE_HOST', '::'],
    ['MOXLIN_DEVSERVICE_HOST', 'moxlin.example'],
    ['MOXLIN_STORAGE_HOST', '0.0.0.0'],
  ])('refuses %s=%s in emulator mode', (name, value) => {
    expect(() => readSettings({ [name]: value })).toThrow(`${name} must be a loopback address while MOXLIN_AUTH_MODE is "emulator", not "${value}".`);
  });

  it.each(['127.0.0.1', '127.0.0.2', '::1', 'localhost'])('listens on the loopback address %s', (host) => {
    const env = { MOXLIN_DEVSERVICE_HOST: host, MOXLIN_STORAGE_HOST: host, MOXLIN_WEB_APP_ORIGIN: 'http://127.0.0.1:5180' };
    expect(readSettings(env)).toMatchObject({ host, storageHost: host });
  });

  it('leaves the address to the operator when tokens are signed', () => {
    expect(readSettings({ MOXLIN_AUTH_MODE: 'signed', MOXLIN_DEVSERVICE_HOST: '0.0.0.0' }).host).toBe('0.0.0.0');
  });
});

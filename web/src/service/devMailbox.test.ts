import { describe, expect, it } from 'vitest';
import { readConfig } from '../config/readConfig';
import { devMailboxAddress } from './devMailbox';

describe('the dev mailbox address', () => {
  it.each([
    ['the dev stack build', {}, 'http://127.0.0.1:5180/dev/mail'],
    ['a dev stack on another port', { VITE_MOXLIN_API_ORIGIN: 'http://localhost:5290' }, 'http://localhost:5290/dev/mail'],
    ['a build for a real service', { VITE_MOXLIN_API_ORIGIN: 'https://api.moxlin.example' }, null],
    ['a loopback build with the emulator switched off', { VITE_MOXLIN_AUTH_EMULATOR: 'off' }, null],
  ])('%s', (_case, env, address) => {
    expect(devMailboxAddress(readConfig(env))).toBe(address);
  });
});

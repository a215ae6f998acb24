/**
 * A real devservice for the contract tests: a fresh SQLite file in a temp folder, upload storage
 * with a throw-away CA, the seed written to the database and to the shared Auth emulator.
 */
import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inject } from 'vitest';
import { readSettings, type Settings } from '../src/settings.js';
import { startDevService, type RunningService } from '../src/server.js';
import { seedDatabase, type SeededPerson } from '../src/seed/seedDatabase.js';
import { openDatabase } from '../src/db/database.js';
import { createEmulatorAccounts } from '../src/seed/emulatorAccounts.js';
import { makeCertificates, type TestTls } from '../src/storage/testSupport.js';

export const PASSWORD = 'test-password-1';

let tls: TestTls | null = null;
export function testTls(): TestTls {
  tls ??= makeCertificates();
  return tls;
}

export interface TestService extends RunningService {
  dataDir: string;
  settings: Settings;
  people: Record<string, SeededPerson>;
  restart(): Promise<TestService>;
}

export function testSettings(dataDir: string, overrides: Partial<Settings> = {}): Settings {
  return {
    ...readSettings({}),
    port: 0,
    storagePort: 0,
    dataDir,
    databasePath: join(dataDir, 'devservice.sqlite'),
    webRoot: join(dataDir, 'no-web-build'),
    authEmulatorHost: inject('emulatorHost'),
    seedPassword: PASSWORD,
    ...overrides,
  };
}

export async function startTestService(
  overrides: Partial<Settings> = {},
  options: { tls?: TestTls | null; dataDir?: string } = {},
): Promise<TestService> {
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'moxlin-devservice-'));
  const settings = testSettings(dataDir, overrides);
  const db = openDatabase(settings.databasePath);
  const seeded = seedDatabase(db);
  db.close();
  const created = await createEmulatorAccounts(settings.authEmulatorHost, settings.projectId, seeded.map((p) => ({ ...p, password: PASSWORD })));
  if (!created.ok) throw new Error(created.message);
  const chosenTls = options.tls === undefined ? testTls() : options.tls;
  const running = await startDevService(settings, { tls: chosenTls ? { cert: chosenTls.cert, key: chosenTls.key } : null });
  const service: TestService = {
    ...running,
    dataDir,
    settings,
    people: Object.fromEntries(seeded.map((p) => [p.key, p])),
    async restart() {
      await running.close();
      return startTestService(overrides, { ...options, dataDir });
    },
    async close() {
      await running.close();
    },
  };
  return service;
}

export function removeDataDir(service: TestService): void {
  rmSync(service.dataDir, { recursive: true, force: true });
}

/** An ID token from the emulator, through its password sign-in. */
export async function signIn(email: string, password = PASSWORD): Promise<string> {
  const host = inject('emulatorHost');
  const response = await fetch(`http://${host}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=test-key`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password, returnSecureToken: true }),
  });
  const body = (await response.json()) as { idToken?: string };
  if (!body.idToken) throw new Error(`The emulator did not sign ${email} in: ${JSON.stringify(body)}`);
  return body.idToken;
}

/** A fresh emulator account of its own, so no other test's accounts are touched. */
export async function freshAccount(label: string): Promise<{ uid: string; email: string; password: string }> {
  const account = { uid: `auth-${label}-${randomUUID()}`, email: `${label}-${randomUUID()}@moxlin.test`, name: label, password: 'account-password-1' };
  const created = await createEmulatorAccounts(inject('emulatorHost'), 'demo-moxlin', [account]);
  if (!created.ok) throw new Error(created.message);
  return account;
}

/** Signs in with an email link as the web client would; answers the identity uid. */
export async function signInWithLink(email: string, link: string): Promise<{ status: number; uid?: string }> {
  const oobCode = new URL(link).searchParams.get('oobCode');
  const response = await fetch(`http://${inject('emulatorHost')}/identitytoolkit.googleapis.com/v1/accounts:signInWithEmailLink?key=test-key`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, oobCode }),
  });
  const body = (await response.json()) as { localId?: string };
  return { status: response.status, uid: body.localId };
}

/** An unsigned token with the given claims, shaped like the emulator's. */
export function craftToken(claims: Record<string, unknown>, header: Record<string, unknown> = { alg: 'none', typ: 'JWT' }, signature = ''): string {
  const part = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
  return `${part(header)}.${part(claims)}.${signature}`;
}

export function validClaims(uid: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  const now = Math.floor(Date.now() / 1000);
  return {
    iss: 'https://securetoken.google.com/demo-moxlin',
    aud: 'demo-moxlin',
    sub: uid,
    user_id: uid,
    iat: now,
    auth_time: now,
    exp: now + 3600,
    ...extra,
  };
}

export interface ApiAnswer<T = any> {
  status: number;
  body: T;
  headers: Headers;
}

export async function api<T = any>(
  origin: string,
  path: string,
  options: { token?: string; method?: string; body?: unknown; rawBody?: string; headers?: Record<string, string> } = {},
): Promise<ApiAnswer<T>> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  let body: string | undefined;
  if (options.rawBody !== undefined) body = options.rawBody;
  else if (options.body !== undefined) body = JSON.stringify(options.body);
  if (body !== undefined) headers['Content-Type'] ??= 'application/json';
  const response = await fetch(`${origin}${path.startsWith('/api') || path.startsWith('/__') ? '' : '/api/v1'}${path}`, {
    method: options.method ?? (body === undefined ? 'GET' : 'POST'),
    headers,
    body,
  });
  const text = await response.text();
  let parsed: unknown = text;
  try {
    parsed = text ? JSON.parse(text) : undefined;
  } catch {
    // not JSON: the text itself
  }
  return { status: response.status, body: parsed as T, headers: response.headers };
}

export const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

/** Every error answer has a code, a sentence and the request id of its header. */
export function expectErrorShape(answer: ApiAnswer, status: number, code: string): void {
  const problems: string[] = [];
  if (answer.status !== status) problems.push(`status ${answer.status}, wanted ${status}`);
  if (answer.body?.code !== code) problems.push(`code ${answer.body?.code}, wanted ${code}`);
  if (!/^[A-Z].*\.$/.test(String(answer.body?.message))) problems.push(`message "${answer.body?.message}" is not a sentence`);
  const id = answer.headers.get('x-request-id');
  if (!id || !UUID.test(id) || answer.body?.request_id !== id) problems.push(`request id ${id} / ${answer.body?.request_id}`);
  if (problems.length) throw new Error(`${problems.join('; ')}: ${JSON.stringify(answer.body)}`);
}

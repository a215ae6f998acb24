/**
 * Settings of the devservice, read from the environment. Every value has the local dev stack's
 * default, so `npm start` needs no environment at all; tests pass their own values.
 */
import { homedir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export type AuthMode = 'emulator' | 'signed';

export interface Settings {
  host: string;
  /** 0 lets the system choose (tests). */
  port: number;
  /** Folder of the SQLite file and the upload objects. */
  dataDir: string;
  /** The SQLite file; `<dataDir>/devservice.sqlite` unless set. */
  databasePath: string;
  /** The identity project whose ID tokens are accepted. */
  projectId: string;
  authMode: AuthMode;
  /** `host:port` of the Auth emulator, used by the seed command. */
  authEmulatorHost: string;
  /** The built web app served to browsers. */
  webRoot: string;
  /** Origin of the web app's browser pages; sign-in links may only lead back there. */
  webAppOrigin: string;
  /** Origins besides the service's own that may call the API from a page. */
  corsOrigins: string[];
  testControls: boolean;
  storageHost: string;
  storagePort: number;
  /** Sign-in password of the seeded accounts (dev only). */
  seedPassword: string;
  bodyLimitBytes: number;
}

type Env = Record<string, string | undefined>;

const here = dirname(fileURLToPath(import.meta.url));
const repoRoot = resolve(here, '..', '..');

export const DESKTOP_ASSET_ORIGINS = ['app://localhost', 'http://app.localhost'];

function text(env: Env, name: string): string | undefined {
  const value = env[name]?.trim();
  return value ? value : undefined;
}

function webOrigin(value: string): string {
  const url = URL.canParse(value) ? new URL(value) : null;
  if (!url || (url.protocol !== 'http:' && url.protocol !== 'https:') || url.username || url.password) {
    throw new Error(`MOXLIN_WEB_APP_ORIGIN must be an http or https origin, not "${value}".`);
  }
  return url.origin;
}

function port(env: Env, name: string, fallback: number): number {
  const value = text(env, name);
  if (value === undefined) return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`${name} must be a port number from 0 to 65535, not "${value}".`);
  return n;
}

export function readSettings(env: Env = process.env): Settings {
  const dataDir = resolve(text(env, 'MOXLIN_DATA_DIR') ?? join(homedir(), '.local', 'share', 'moxlin-dev', 'devservice'));
  const authMode = text(env, 'MOXLIN_AUTH_MODE') ?? 'emulator';
  if (authMode !== 'emulator' && authMode !== 'signed') {
    throw new Error(`MOXLIN_AUTH_MODE must be "emulator" or "signed", not "${authMode}".`);
  }
  const host = text(env, 'MOXLIN_DEVSERVICE_HOST') ?? '127.0.0.1';
  const servicePort = port(env, 'MOXLIN_DEVSERVICE_PORT', 5180);
  const extraOrigins = (text(env, 'MOXLIN_CORS_ORIGINS') ?? '').split(',').map((o) => o.trim()).filter(Boolean);
  return {
    host,
    port: servicePort,
    dataDir,
    databasePath: resolve(text(env, 'MOXLIN_DATABASE') ?? join(dataDir, 'devservice.sqlite')),
    projectId: text(env, 'MOXLIN_IDP_PROJECT_ID') ?? 'demo-moxlin',
    authMode,
    authEmulatorHost: text(env, 'MOXLIN_AUTH_EMULATOR_HOST') ?? '127.0.0.1:9099',
    webRoot: resolve(text(env, 'MOXLIN_WEB_ROOT') ?? join(repoRoot, 'web', 'dist-desktop')),
    // The devservice serves the web app itself, so by default its own address is the web origin.
    webAppOrigin: webOrigin(text(env, 'MOXLIN_WEB_APP_ORIGIN') ?? `http://${host}:${servicePort}`),
    corsOrigins: [...DESKTOP_ASSET_ORIGINS, ...extraOrigins],
    testControls: text(env, 'MOXLIN_DEVSERVICE_TEST_CONTROLS') === '1',
    storageHost: text(env, 'MOXLIN_STORAGE_HOST') ?? '127.0.0.1',
    storagePort: port(env, 'MOXLIN_STORAGE_PORT', 9443),
    seedPassword: text(env, 'MOXLIN_SEED_PASSWORD') ?? 'moxlin-dev-password',
    bodyLimitBytes: 1024 * 1024,
  };
}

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
  media: MediaSettings;
}

/**
 * Where calls run: the LiveKit server the service hands grants for. By default that is the local
 * media room (`devservice/src/media/`, started by scripts/dev-stack at `url`); point `url`, `apiKey`
 * and `apiSecret` at a real LiveKit server and set MOXLIN_MEDIA_ROOM=off to use that instead.
 */
export interface MediaSettings {
  /** ws:// or wss:// URL that clients connect to and the service's room control calls. */
  url: string;
  apiKey: string;
  /** Signs the access tokens; the dev value is only a default for the local room. */
  apiSecret: string;
  /** Where the local media room listens (the URL's host and port), or null when it is off. */
  localRoom: { host: string; port: number } | null;
  /** Let the local room create a room for any valid token, without the service creating it. */
  autoCreateRooms: boolean;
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

/** Names and addresses that always mean this machine (what it listens on, not a URL's host). */
function isLoopback(host: string): boolean {
  return host === 'localhost' || host === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host);
}

/**
 * With the Auth emulator the service trusts tokens nobody signed, so anyone who could reach it
 * could be anyone: it listens on this machine alone.
 */
function listenAddress(env: Env, name: string, authMode: AuthMode): string {
  const host = text(env, name) ?? '127.0.0.1';
  if (authMode === 'emulator' && !isLoopback(host)) {
    throw new Error(`${name} must be a loopback address while MOXLIN_AUTH_MODE is "emulator", not "${host}".`);
  }
  return host;
}

function port(env: Env, name: string, fallback: number): number {
  const value = text(env, name);
  if (value === undefined) return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`${name} must be a port number from 0 to 65535, not "${value}".`);
  return n;
}

const DEV_MEDIA_SECRET = 'moxlin-dev-media-room-secret-for-local-calls-only';

function mediaSettings(env: Env): MediaSettings {
  const url = text(env, 'MOXLIN_LIVEKIT_URL') ?? 'ws://127.0.0.1:7880';
  const parsed = URL.canParse(url) ? new URL(url) : null;
  if (!parsed || (parsed.protocol !== 'ws:' && parsed.protocol !== 'wss:')) {
    throw new Error(`MOXLIN_LIVEKIT_URL must be a ws:// or wss:// URL, not "${url}".`);
  }
  const mode = text(env, 'MOXLIN_MEDIA_ROOM') ?? 'local';
  if (mode !== 'local' && mode !== 'off') throw new Error(`MOXLIN_MEDIA_ROOM must be "local" or "off", not "${mode}".`);
  const apiSecret = text(env, 'MOXLIN_LIVEKIT_API_SECRET') ?? DEV_MEDIA_SECRET;
  if (apiSecret.length < 32) throw new Error('MOXLIN_LIVEKIT_API_SECRET must be at least 32 characters long.');
  let localRoom: MediaSettings['localRoom'] = null;
  if (mode === 'local') {
    if (parsed.protocol !== 'ws:' || !parsed.port) {
      throw new Error(`The local media room serves plain ws:// with a port; MOXLIN_LIVEKIT_URL is "${url}". Set MOXLIN_MEDIA_ROOM=off for another server.`);
    }
    localRoom = { host: parsed.hostname, port: Number(parsed.port) };
  }
  return {
    url: url.replace(/\/+$/, ''),
    apiKey: text(env, 'MOXLIN_LIVEKIT_API_KEY') ?? 'moxlin-dev',
    apiSecret,
    localRoom,
    autoCreateRooms: text(env, 'MOXLIN_MEDIA_ROOM_AUTO_CREATE') === '1',
  };
}

export function readSettings(env: Env = process.env): Settings {
  const dataDir = resolve(text(env, 'MOXLIN_DATA_DIR') ?? join(homedir(), '.local', 'share', 'moxlin-dev', 'devservice'));
  const authMode = text(env, 'MOXLIN_AUTH_MODE') ?? 'emulator';
  if (authMode !== 'emulator' && authMode !== 'signed') {
    throw new Error(`MOXLIN_AUTH_MODE must be "emulator" or "signed", not "${authMode}".`);
  }
  const host = listenAddress(env, 'MOXLIN_DEVSERVICE_HOST', authMode);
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
    storageHost: listenAddress(env, 'MOXLIN_STORAGE_HOST', authMode),
    storagePort: port(env, 'MOXLIN_STORAGE_PORT', 9443),
    seedPassword: text(env, 'MOXLIN_SEED_PASSWORD') ?? 'moxlin-dev-password',
    bodyLimitBytes: 1024 * 1024,
    media: mediaSettings(env),
  };
}

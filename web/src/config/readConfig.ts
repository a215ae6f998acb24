/**
 * Build-time settings of the web application, read from Vite's environment (`VITE_MOXLIN_*`).
 * Pure so that the Vite configuration (Node) and the application (browser) read them the same
 * way. Every value has the local dev stack's default, so a plain build and the tests need no
 * environment at all.
 */

export interface IdentityProviderConfig {
  apiKey: string;
  authDomain: string;
  projectId: string;
}

export interface AppConfig {
  /** Origin of the service's REST and realtime interface (`<origin>/api/v1`, `/ws`). */
  apiOrigin: string;
  /** Origin that serves the web app to browsers. */
  webAppOrigin: string;
  /** Origin of the public website (landing and legal pages). */
  publicSiteOrigin: string;
  identityProvider: IdentityProviderConfig;
  /** Address of the identity provider's emulator (dev stack only), or null in production. */
  authEmulator: string | null;
  /** Where members write when something is wrong with their workspace. */
  supportEmail: string;
}

export type ConfigEnvironment = Record<string, string | boolean | undefined>;

const DEV_ORIGIN = 'http://127.0.0.1:5180';

export const DEV_DEFAULTS: AppConfig = {
  apiOrigin: DEV_ORIGIN,
  webAppOrigin: DEV_ORIGIN,
  publicSiteOrigin: DEV_ORIGIN,
  identityProvider: { apiKey: 'demo-moxlin-api-key', authDomain: '127.0.0.1:5180', projectId: 'demo-moxlin' },
  authEmulator: 'http://127.0.0.1:9099',
  supportEmail: 'support@moxlin.app',
};

function text(env: ConfigEnvironment, name: string): string | undefined {
  const value = env[name];
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;
}

// A setting that is not an http(s) origin would quietly send requests somewhere odd; refuse the
// build instead.
function origin(env: ConfigEnvironment, name: string, fallback: string): string {
  const value = text(env, name);
  if (value === undefined) return fallback;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`${name} must be an http or https origin, not "${value}".`);
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') {
    throw new Error(`${name} must be an http or https origin, not "${value}".`);
  }
  return url.origin;
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

// The emulator (and the dev stack's test sign-in that comes with it) is the default only for a
// build that talks to a service on this machine; a build for a real service origin gets it only
// when it names one explicitly.
function emulatorFor(env: ConfigEnvironment, apiOrigin: string): string | null {
  const emulator = text(env, 'VITE_MOXLIN_AUTH_EMULATOR');
  if (emulator === 'off') return null;
  if (emulator !== undefined) return emulator;
  return LOOPBACK_HOSTS.has(new URL(apiOrigin).hostname) ? DEV_DEFAULTS.authEmulator : null;
}

export function readConfig(env: ConfigEnvironment): AppConfig {
  const webAppOrigin = origin(env, 'VITE_MOXLIN_WEB_APP_ORIGIN', DEV_DEFAULTS.webAppOrigin);
  const apiOrigin = origin(env, 'VITE_MOXLIN_API_ORIGIN', DEV_DEFAULTS.apiOrigin);
  return {
    apiOrigin,
    webAppOrigin,
    publicSiteOrigin: origin(env, 'VITE_MOXLIN_PUBLIC_SITE_ORIGIN', DEV_DEFAULTS.publicSiteOrigin),
    identityProvider: {
      apiKey: text(env, 'VITE_MOXLIN_IDP_API_KEY') ?? DEV_DEFAULTS.identityProvider.apiKey,
      authDomain: text(env, 'VITE_MOXLIN_IDP_AUTH_DOMAIN') ?? new URL(webAppOrigin).host,
      projectId: text(env, 'VITE_MOXLIN_IDP_PROJECT_ID') ?? DEV_DEFAULTS.identityProvider.projectId,
    },
    authEmulator: emulatorFor(env, apiOrigin),
    supportEmail: text(env, 'VITE_MOXLIN_SUPPORT_EMAIL') ?? DEV_DEFAULTS.supportEmail,
  };
}

/**
 * Checks an identity provider ID token. The Auth emulator issues unsigned tokens (alg "none");
 * they are accepted only in the emulator mode. In any other mode every token is refused, because
 * this stand-in has no way to fetch the provider's signing keys and must not trust a token it
 * cannot verify.
 */
import type { AuthMode } from '../settings.js';

export interface TokenClaims {
  uid: string;
  email: string | null;
  name: string | null;
  picture: string | null;
  /** Seconds since the epoch: when the user signed in (falls back to `iat`). */
  authTime: number;
  issuedAt: number;
  /** Seconds since the epoch: when the token stops being valid. */
  expiresAt: number;
}

export type TokenCheck = { ok: true; claims: TokenClaims } | { ok: false; message: string };

/** Clock difference tolerated between the identity provider and this machine. */
export const CLOCK_SKEW_SECONDS = 60;

const INVALID = 'Your sign-in could not be verified. Sign in again.';
const EXPIRED = 'Your sign-in has expired. Sign in again.';
export const SIGNED_MODE_MESSAGE =
  'Signed ID tokens cannot be verified by this stand-in of the service; run it with MOXLIN_AUTH_MODE=emulator and sign in through the Auth emulator.';

function decodePart(part: string): Record<string, unknown> | null {
  if (!/^[A-Za-z0-9_-]+$/.test(part)) return null;
  try {
    const value: unknown = JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

const textClaim = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const timeClaim = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function checkIdToken(token: string, options: { projectId: string; mode: AuthMode; nowSeconds: number }): TokenCheck {
  if (options.mode !== 'emulator') return { ok: false, message: SIGNED_MODE_MESSAGE };
  const parts = token.split('.');
  if (parts.length !== 3) return { ok: false, message: INVALID };
  const header = decodePart(parts[0]!);
  const payload = decodePart(parts[1]!);
  if (!header || !payload) return { ok: false, message: INVALID };
  // An emulator token carries no signature; a signed token cannot be checked here, so it is
  // refused rather than trusted on its claims alone.
  if (header.alg !== 'none' || parts[2] !== '') return { ok: false, message: INVALID };

  if (payload.iss !== `https://securetoken.google.com/${options.projectId}`) return { ok: false, message: INVALID };
  if (payload.aud !== options.projectId) return { ok: false, message: INVALID };
  const uid = textClaim(payload.sub);
  if (!uid || uid.length > 128) return { ok: false, message: INVALID };
  const exp = timeClaim(payload.exp);
  const iat = timeClaim(payload.iat);
  if (exp === null || iat === null) return { ok: false, message: INVALID };
  if (iat > options.nowSeconds + CLOCK_SKEW_SECONDS) return { ok: false, message: INVALID };
  if (exp <= options.nowSeconds - CLOCK_SKEW_SECONDS) return { ok: false, message: EXPIRED };
  const authTime = timeClaim(payload.auth_time) ?? iat;
  if (authTime > options.nowSeconds + CLOCK_SKEW_SECONDS) return { ok: false, message: INVALID };

  return {
    ok: true,
    claims: {
      uid,
      email: textClaim(payload.email),
      name: textClaim(payload.name),
      picture: textClaim(payload.picture),
      authTime,
      issuedAt: iat,
      expiresAt: exp,
    },
  };
}

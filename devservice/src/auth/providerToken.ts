/**
 * What a refused provider sign-in proves about an email. In emulator mode the provider's
 * tokens are the emulator's own fakes: claims as strict JSON or an unsigned JWT, or, for an
 * access token the emulator made up itself, the fixed text "FirebaseAuthEmulatorFakeAccessToken_
 * <provider>". Such claims carry no signature, issuer or audience worth checking, so what can be
 * checked is their shape, that the email is the one named, and that the provider marked it
 * verified. A token without claims (the made-up access token, or any real provider token, which
 * this offline stand-in cannot send to the provider) proves nothing and is refused.
 */
export const PROVIDER_IDS = ['google.com', 'apple.com', 'github.com', 'microsoft.com'] as const;
export type ProviderId = (typeof PROVIDER_IDS)[number];

export type EmailProof = { ok: true } | { ok: false; message: string };

const NOT_PROVEN = 'The sign-in did not prove that email. Sign in to the account the way it signs in, then add this method.';
const MISMATCH = 'That sign-in belongs to another email address.';
const UNVERIFIED = 'The provider has not verified that email. Sign in to the account the way it signs in, then add this method.';

export const sameEmailAddress = (a: string, b: string): boolean => a.trim().toLowerCase() === b.trim().toLowerCase();

function objectOf(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The claims of an emulator provider token, or null when it carries none. */
export function emulatorClaims(token: string): Record<string, unknown> | null {
  if (token.startsWith('{')) return objectOf(token);
  const parts = token.split('.');
  if (parts.length !== 3 || parts[2] !== '' || !parts.every((p, i) => i === 2 || /^[A-Za-z0-9_-]+$/.test(p))) return null;
  const header = objectOf(Buffer.from(parts[0]!, 'base64url').toString('utf8'));
  if (header?.alg !== 'none') return null;
  return objectOf(Buffer.from(parts[1]!, 'base64url').toString('utf8'));
}

/**
 * Checks that the provider tokens vouch for `email`: Apple's through its ID token, the others'
 * through the ID token when one came, else the access token.
 */
export function provesEmail(provider: ProviderId, email: string, tokens: { accessToken: string; idToken: string }): EmailProof {
  const proof = tokens.idToken !== '' || provider === 'apple.com' ? tokens.idToken : tokens.accessToken;
  const claims = proof === '' ? null : emulatorClaims(proof);
  if (!claims || typeof claims.sub !== 'string' || claims.sub === '' || typeof claims.email !== 'string') return { ok: false, message: NOT_PROVEN };
  if (!sameEmailAddress(claims.email, email)) return { ok: false, message: MISMATCH };
  if (claims.email_verified !== true) return { ok: false, message: UNVERIFIED };
  return { ok: true };
}

import { randomBytes } from 'node:crypto';

/** LiveKit-style ids: a kind prefix (RM, PA, TR) and random letters. */
export function newSid(prefix: 'RM' | 'PA' | 'TR'): string {
  return `${prefix}_${randomBytes(9).toString('base64url')}`;
}

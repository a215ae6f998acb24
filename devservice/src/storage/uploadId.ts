import { randomBytes } from 'node:crypto';

// 32 random bytes in URL-safe base64: 43 characters, never guessable. The strict pattern is what
// lets an id become part of a file name: anything else is refused before the disk is touched.
const ID_PATTERN = /^[A-Za-z0-9_-]{43}$/;

export function newUploadId(): string {
  return randomBytes(32).toString('base64url');
}

export function isUploadId(text: unknown): text is string {
  return typeof text === 'string' && ID_PATTERN.test(text);
}

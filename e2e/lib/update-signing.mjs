// Signs update installers the way the release pipeline does: a detached Ed25519 signature in the
// minisign format, Base64-encoded as the release description carries it. Tests use it with the
// dev preset's test key (fixtures/update-signing/, test-only) or with a key made on the spot.
import { createHash, createPrivateKey, createPublicKey, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '../fixtures/update-signing');

// { keyId: Buffer(8), privateKey: KeyObject, publicKeyText: the 152-character built-in form }
export function signingKey(keyId, privateKey) {
  const raw = Buffer.from(createPublicKey(privateKey).export({ format: 'jwk' }).x, 'base64url');
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, raw]).toString('base64');
  const file = `untrusted comment: minisign public key: ${Buffer.from(keyId).reverse().toString('hex').toUpperCase()}\n${keyLine}\n`;
  return { keyId, privateKey, publicKeyText: Buffer.from(file).toString('base64') };
}

// The key the dev preset builds into the program. Test-only: its private half is in the repository.
export function devTestKey() {
  const stored = JSON.parse(readFileSync(join(fixtures, 'dev-test-key.json'), 'utf8'));
  return signingKey(Buffer.from(stored.keyId, 'hex'), createPrivateKey(stored.privateKeyPem));
}

// A fresh key the program does not trust.
export function freshKey() {
  return signingKey(randomBytes(8), generateKeyPairSync('ed25519').privateKey);
}

// The trusted comment the release pipeline signs: minisign's timestamp, and the version and
// platform the installer is for, which the client compares with the release description.
export function releaseComment({ version, platform = 'linux-x86_64', timestamp = Math.floor(Date.now() / 1000) }) {
  return `timestamp:${timestamp}\tversion:${version}\tplatform:${platform}`;
}

// The Base64 text of the signature file for `bytes`. `prehashed` signs their BLAKE2b-512 hash
// (algorithm "ED") instead of the bytes themselves ("Ed").
export function signInstaller(bytes, key, { prehashed = true, trustedComment = `timestamp:${Math.floor(Date.now() / 1000)}` } = {}) {
  const message = prehashed ? createHash('blake2b512').update(bytes).digest() : bytes;
  const signature = sign(null, message, key.privateKey);
  const globalSignature = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), key.privateKey);
  const file = [
    'untrusted comment: signature from the Moxlin release key',
    Buffer.concat([Buffer.from(prehashed ? 'ED' : 'Ed'), key.keyId, signature]).toString('base64'),
    `trusted comment: ${trustedComment}`,
    globalSignature.toString('base64'),
    '',
  ].join('\n');
  return Buffer.from(file).toString('base64');
}

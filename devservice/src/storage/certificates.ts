import { X509Certificate, createPrivateKey } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';

// The loopback server certificate made by scripts/dev-certificates and signed by the local dev
// CA that the desktop host's dev build trusts.

export function devCertificateDir(): string {
  return process.env.MOXLIN_DEV_CERT_DIR || join(homedir(), '.local', 'share', 'moxlin-dev');
}

export type CertificateResult =
  | { ok: true; cert: string; key: string }
  | { ok: false; message: string };

export function readDevCertificates(dir: string = devCertificateDir()): CertificateResult {
  let cert: string;
  let key: string;
  try {
    cert = readFileSync(join(dir, 'server.pem'), 'utf8');
    key = readFileSync(join(dir, 'server-key.pem'), 'utf8');
  } catch {
    return { ok: false, message: `No dev server certificate in ${dir}; run scripts/dev-certificates.` };
  }
  try {
    const parsed = new X509Certificate(cert);
    if (!parsed.checkPrivateKey(createPrivateKey(key))) {
      return { ok: false, message: `The dev server key in ${dir} does not belong to its certificate; run scripts/dev-certificates.` };
    }
    if (Date.parse(parsed.validTo) <= Date.now()) {
      return { ok: false, message: `The dev server certificate in ${dir} has expired; run scripts/dev-certificates.` };
    }
  } catch {
    return { ok: false, message: `The dev server certificate in ${dir} cannot be read; run scripts/dev-certificates.` };
  }
  return { ok: true, cert, key };
}

export function loadDevCertificates(): { cert: string; key: string } | null {
  const result = readDevCertificates();
  return result.ok ? { cert: result.cert, key: result.key } : null;
}

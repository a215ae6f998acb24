import { X509Certificate } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { loadDevCertificates } from './index.js';
import { makeCertificates } from './testSupport.js';

const folders: string[] = [];
const folder = () => {
  const dir = mkdtempSync(join(tmpdir(), 'moxlin-dev-ca-'));
  folders.push(dir);
  return join(dir, 'moxlin-dev');
};
const previous = process.env.MOXLIN_DEV_CERT_DIR;
afterEach(() => {
  if (previous === undefined) delete process.env.MOXLIN_DEV_CERT_DIR;
  else process.env.MOXLIN_DEV_CERT_DIR = previous;
  for (const dir of folders.splice(0)) rmSync(dir, { recursive: true, force: true });
});

const read = (dir: string, name: string) => readFileSync(join(dir, name), 'utf8');
const mode = (path: string) => statSync(path).mode & 0o777;

describe('dev certificates', () => {
  it('makes a CA and a loopback server certificate it signed, with private keys and folder', () => {
    const dir = folder();
    const tls = makeCertificates(dir);
    const ca = new X509Certificate(tls.ca);
    const server = new X509Certificate(tls.cert);

    expect(ca.subject).toBe('CN=Moxlin dev CA');
    expect(ca.ca).toBe(true);
    expect(server.ca).toBe(false);
    expect(server.verify(ca.publicKey)).toBe(true);
    expect(server.checkIP('127.0.0.1')).toBe('127.0.0.1');
    expect(server.checkHost('localhost')).toBe('localhost');
    expect(server.keyUsage).toContain('1.3.6.1.5.5.7.3.1'); // serverAuth
    const days = (Date.parse(server.validTo) - Date.now()) / 86_400_000;
    expect(days).toBeGreaterThan(700);
    expect(Date.parse(ca.validTo) - Date.now()).toBeGreaterThan(9 * 365 * 86_400_000);

    expect(mode(dir)).toBe(0o700);
    expect([mode(join(dir, 'ca-key.pem')), mode(join(dir, 'server-key.pem'))]).toEqual([0o600, 0o600]);

    process.env.MOXLIN_DEV_CERT_DIR = dir;
    expect(loadDevCertificates()).toEqual({ cert: tls.cert, key: tls.key });
  });

  it('leaves a valid set alone and renews a server certificate near its end under the same CA', () => {
    const dir = folder();
    const first = makeCertificates(dir);
    expect(makeCertificates(dir)).toEqual(first);

    // Reissue the server certificate so that it ends in ten days.
    execFileSync('openssl', ['x509', '-req', '-CA', join(dir, 'ca.pem'), '-CAkey', join(dir, 'ca-key.pem'),
      '-set_serial', '7', '-days', '10', '-out', join(dir, 'server.pem')], {
      input: execFileSync('openssl', ['req', '-new', '-key', join(dir, 'server-key.pem'), '-subj', '/CN=localhost']),
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const expiring = read(dir, 'server.pem');

    const renewed = makeCertificates(dir);
    expect(renewed.ca).toBe(first.ca);
    expect(renewed.cert).not.toBe(expiring);
    expect(new X509Certificate(renewed.cert).verify(new X509Certificate(first.ca).publicKey)).toBe(true);
    expect(Date.parse(new X509Certificate(renewed.cert).validTo) - Date.now()).toBeGreaterThan(700 * 86_400_000);
  });

  it('finds nothing where no certificates were made or the key belongs to another certificate', () => {
    process.env.MOXLIN_DEV_CERT_DIR = folder();
    expect(loadDevCertificates()).toBeNull();

    const one = folder();
    makeCertificates(one);
    const other = makeCertificates(folder());
    writeFileSync(join(one, 'server-key.pem'), other.key);
    process.env.MOXLIN_DEV_CERT_DIR = one;
    expect(loadDevCertificates()).toBeNull();
  });
});

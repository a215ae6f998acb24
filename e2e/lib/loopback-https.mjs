// A stand-in https site on loopback for the client's webview: a throw-away certificate for
// "localhost", a server on a free loopback port, and the Chromium switches that make the webview
// of one test (and no other program) reach https://localhost/ there and trust that one key.
// The client itself runs unchanged.
import { createServer } from 'node:https';
import { execFileSync } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

function throwAwayCertificate() {
  const dir = mkdtempSync(join(tmpdir(), 'moxlin-loopback-cert-'));
  try {
    const key = join(dir, 'key.pem');
    const cert = join(dir, 'cert.pem');
    execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
      '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost'], { stdio: 'ignore' });
    return { key: readFileSync(key), cert: readFileSync(cert) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * Serves `handler` as https://localhost/. `extraMappings` maps further host names to other
 * loopback ports for the webview (for example `{ 'app.localhost': 8123 }`).
 * Returns `{ port, chromiumFlags(extraMappings?), close() }`; pass `chromiumFlags()` as the
 * client's QTWEBENGINE_CHROMIUM_FLAGS.
 */
export async function startLoopbackHttps(handler) {
  const { key, cert } = throwAwayCertificate();
  const server = createServer({ key, cert }, handler);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  const spki = createHash('sha256')
    .update(new X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' })).digest('base64');
  return {
    port,
    chromiumFlags(extraMappings = {}) {
      const rules = [`MAP localhost 127.0.0.1:${port}`,
        ...Object.entries(extraMappings).map(([name, to]) => `MAP ${name} 127.0.0.1:${to}`)];
      return [`--host-resolver-rules="${rules.join(',')}"`, `--ignore-certificate-errors-spki-list=${spki}`].join(' ');
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

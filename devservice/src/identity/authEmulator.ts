/**
 * Runs the Firebase Auth emulator (firebase-tools, demo project, offline) on a port of its own
 * for tests, or reuses one named by MOXLIN_AUTH_EMULATOR_HOST when it answers.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const devserviceDir = fileURLToPath(new URL('../..', import.meta.url));

export async function emulatorAnswers(host: string): Promise<boolean> {
  try {
    const response = await fetch(`http://${host}/`, { signal: AbortSignal.timeout(2000) });
    return response.status < 500;
  } catch {
    return false;
  }
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

function ownHome(dir: string): Record<string, string> {
  return { HOME: dir, XDG_CONFIG_HOME: join(dir, '.config'), XDG_CACHE_HOME: join(dir, '.cache'), XDG_DATA_HOME: join(dir, '.local', 'share') };
}

export interface RunningEmulator {
  host: string;
  stop(): Promise<void>;
}

/**
 * Reuses the emulator named by MOXLIN_AUTH_EMULATOR_HOST when it answers, else starts one on
 * `port` (any free port when not given). Pages built for the dev stack reach the emulator at the
 * address baked into them, so tests that drive a browser ask for that port.
 */
export async function startEmulator(options: { port?: number } = {}): Promise<RunningEmulator> {
  const given = process.env.MOXLIN_AUTH_EMULATOR_HOST;
  if (given && (await emulatorAnswers(given))) return { host: given, stop: async () => undefined };

  const port = options.port ?? (await freePort());
  const dir = mkdtempSync(join(tmpdir(), 'moxlin-emulator-'));
  const config = join(dir, 'firebase.json');
  writeFileSync(config, JSON.stringify({ emulators: { auth: { host: '127.0.0.1', port }, ui: { enabled: false }, singleProjectMode: true } }));
  const child: ChildProcess = spawn(
    join(devserviceDir, 'node_modules', '.bin', 'firebase'),
    ['emulators:start', '--only', 'auth', '--project', 'demo-moxlin', '--config', config],
    // A home of its own: the emulator keeps settings and logs there, never in the user's.
    { cwd: dir, detached: true, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...ownHome(dir), NO_UPDATE_NOTIFIER: '1' } },
  );
  let output = '';
  await new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`The Auth emulator did not start within 120 s:\n${output}`)), 120_000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      if (output.includes('All emulators ready')) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`The Auth emulator ended (code ${code}) before it was ready:\n${output}`));
    });
  });
  return {
    host: `127.0.0.1:${port}`,
    async stop() {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      try {
        process.kill(-child.pid!, 'SIGTERM');
      } catch {
        return;
      }
      await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 10_000))]);
      try {
        process.kill(-child.pid!, 'SIGKILL');
      } catch {
        // already gone
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

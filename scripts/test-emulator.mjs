#!/usr/bin/env node
// The test run's one Auth emulator, started by scripts/run-tests before the suites: on the dev
// stack's address (the web build reaches the emulator there), in a home of its own, never a
// developer's running one. Once it answers, it writes the marker file named by its argument, which
// the runner passes to the tests (MOXLIN_TEST_EMULATOR_MARKER); it runs until told to stop (TERM or
// INT), then stops the emulator and removes the marker.
// Usage: node scripts/test-emulator.mjs <marker file>
import { rmSync, writeFileSync } from 'node:fs';
import { devserviceModule } from '../e2e/lib/devserviceModules.mjs';

const HOST = '127.0.0.1:9099';
const [markerPath] = process.argv.slice(2);
if (!markerPath) {
  console.error('usage: node scripts/test-emulator.mjs <marker file>');
  process.exit(2);
}
// The emulator starter would reuse an emulator named here; the run's is always its own.
delete process.env.MOXLIN_AUTH_EMULATOR_HOST;

const { emulatorAnswers, startEmulator } = await devserviceModule('./src/identity/authEmulator.ts');
if (await emulatorAnswers(HOST)) {
  console.error(`Something already answers at ${HOST}; stop it (a running dev stack's Auth emulator?) before the tests, which start one of their own.`);
  process.exit(1);
}
// Told to stop while the emulator is still starting: it is stopped as soon as it has started, so
// no emulator outlives the run.
let emulator = null;
let stopping = false;
async function stop() {
  stopping = true;
  if (!emulator) return;
  rmSync(markerPath, { force: true });
  await emulator.stop();
  process.exit(0);
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);

try {
  emulator = await startEmulator({ port: Number(HOST.split(':')[1]) });
} catch (error) {
  console.error(`The tests' Auth emulator did not start: ${error.message}`);
  process.exit(1);
}
if (stopping) await stop();

writeFileSync(markerPath, JSON.stringify({ host: emulator.host, pid: process.pid }));
console.log(`The test run's Auth emulator answers at ${emulator.host}.`);
// Keeps the process, and so the emulator, running until a signal ends it.
setInterval(() => undefined, 60_000);

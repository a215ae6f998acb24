import type { TestProject } from 'vitest/node';
import { startEmulator } from '../src/identity/authEmulator.js';
import { resetEmulator, testRunEmulator } from '../src/identity/testEmulator.js';
import { readSettings } from '../src/settings.js';

declare module 'vitest' {
  export interface ProvidedContext {
    emulatorHost: string;
  }
}

/** The test run's emulator, emptied, when the runner started one; else one of this suite's own. */
export default async function setup(project: TestProject) {
  const run = testRunEmulator();
  if (!run.ok) throw new Error(run.message);
  if (run.host !== null) {
    const emptied = await resetEmulator(run.host, readSettings({}).projectId);
    if (!emptied.ok) throw new Error(emptied.message);
    project.provide('emulatorHost', run.host);
    return () => undefined;
  }
  const emulator = await startEmulator();
  project.provide('emulatorHost', emulator.host);
  return () => emulator.stop();
}

import type { TestProject } from 'vitest/node';
import { startEmulator } from '../src/identity/authEmulator.js';

declare module 'vitest' {
  export interface ProvidedContext {
    emulatorHost: string;
  }
}

export default async function setup(project: TestProject) {
  const emulator = await startEmulator();
  project.provide('emulatorHost', emulator.host);
  return () => emulator.stop();
}

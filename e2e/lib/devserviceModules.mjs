// The devservice's own TypeScript modules, loaded through its tsx, for helpers that start its
// parts (the Auth emulator) outside the devservice process.
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const devserviceDir = fileURLToPath(new URL('../../devservice/', import.meta.url));

/** Imports `path` (relative to devservice/, for example ./src/identity/authEmulator.ts). */
export async function devserviceModule(path) {
  const { tsImport } = await import(pathToFileURL(join(devserviceDir, 'node_modules', 'tsx', 'dist', 'esm', 'api', 'index.mjs')).href);
  return tsImport(path, pathToFileURL(join(devserviceDir, 'package.json')).href);
}

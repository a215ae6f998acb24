// The bench-only page that runs the web application's message store (page client, worker,
// IndexedDB, conversation view) in Chromium: built from web/src with web's Vite and web's
// browser targets into bench/build/chat-store, so the store code is the same the app ships.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from '../../web/node_modules/vite/dist/node/index.js';

const here = dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  root: here,
  // Same build-time settings (VITE_MOXLIN_*) as the web application.
  envDir: join(here, '..', '..', 'web'),
  logLevel: 'warn',
  build: {
    outDir: join(here, '..', 'build', 'chat-store'),
    emptyOutDir: true,
    target: ['chrome102', 'edge102', 'firefox104', 'safari16'],
    rollupOptions: { input: join(here, 'chat-store.html') },
  },
});

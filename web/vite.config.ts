import { defineConfig } from 'vitest/config';

export default defineConfig({
  build: {
    outDir: 'dist-desktop',
    emptyOutDir: true,
    // The desktop host's webview is Chromium 102; browsers get the same files.
    target: ['chrome102', 'edge102', 'firefox104', 'safari16'],
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
  },
});

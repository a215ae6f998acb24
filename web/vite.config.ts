import { loadEnv, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { readConfig, type AppConfig } from './src/config/readConfig';

// The entry document's inline scripts need two origins before any module runs. They are written
// in at build time, so the host's build hashes the final text of each inline script.
function entryDocumentSettings(config: AppConfig): Plugin {
  return {
    name: 'moxlin-entry-document-settings',
    transformIndexHtml(html) {
      return html
        .replaceAll('__MOXLIN_PUBLIC_SITE_ORIGIN__', config.publicSiteOrigin)
        .replaceAll('__MOXLIN_WEB_APP_ORIGIN__', config.webAppOrigin);
    },
  };
}

// The module runtime (React and the router) and the JSX runtime load as the entry's two
// preloads; everything a page needs later comes as its own lazily imported chunk.
function chunkOf(id: string): string | undefined {
  if (!id.includes('/node_modules/')) return undefined;
  if (/\/node_modules\/react\/(cjs\/react-jsx-runtime|jsx-runtime)/.test(id)) return 'jsx-runtime';
  if (/\/node_modules\/(react|react-dom|scheduler|react-router|cookie|set-cookie-parser)\//.test(id)) return 'runtime';
  return undefined;
}

export default defineConfig(({ mode }) => {
  const config = readConfig(loadEnv(mode, process.cwd(), 'VITE_'));
  return {
    plugins: [entryDocumentSettings(config)],
    esbuild: { jsx: 'automatic' },
    build: {
      outDir: 'dist-desktop',
      emptyOutDir: true,
      // The desktop host's webview is Chromium 102; browsers get the same files.
      target: ['chrome102', 'edge102', 'firefox104', 'safari16'],
      rollupOptions: { output: { manualChunks: chunkOf } },
    },
    test: {
      include: ['src/**/*.test.{ts,tsx}'],
      environment: 'node',
      // The suite runs beside the host's and the devservice's tests on two cores, where a test
      // that moves real bytes over loopback (8 MiB pieces through jsdom's XMLHttpRequest) takes
      // several seconds. The limit is there to end a test that hangs, not to time one.
      testTimeout: 30_000,
    },
  };
});

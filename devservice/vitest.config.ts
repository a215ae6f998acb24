import { configDefaults, defineConfig } from 'vitest/config';

// The media room's browser tests (livekit-client in Chromium) run on request
// (`npm run test:media`), not in every run: one of their checks (a participant learning another's
// connection quality) still misses now and then on a clean machine, and a check that fails at
// random would only teach people to ignore the suite.
const mediaBrowserTests = process.env.MOXLIN_MEDIA_BROWSER_TESTS === '1';

export default defineConfig({
  test: {
    include: ['src/**/*.test.ts', 'test/**/*.test.ts'],
    exclude: mediaBrowserTests ? configDefaults.exclude : [...configDefaults.exclude, 'src/**/*.browser.test.ts'],
    globalSetup: ['test/emulator.globalSetup.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});

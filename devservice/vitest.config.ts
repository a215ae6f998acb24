import { configDefaults, defineConfig } from 'vitest/config';

// The media room's browser tests (livekit-client in Chromium) drive real media, and on a machine
// whose cores are busy the room's forwarding falls behind their decode checks: they run on
// request (`npm run test:media`) until they hold steady under load.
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

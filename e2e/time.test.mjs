// The running timer in browser mode: one seeded member in two tabs of one Chromium profile,
// against the real dev stack. A timer started on the Time page of one tab shows in the other
// tab's sidebar over the realtime channel, and stopping it there clears it in the first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { browserMember, WORKSPACE } from './lib/chatMembers.mjs';

let stack;
let member;

before(async () => {
  stack = await startDevStack();
});

after(async () => {
  await member?.close();
  await stack?.stop();
});

/** Opens `path` and resolves once the page's realtime socket has said `ready`. */
async function openLive(page, path) {
  const ready = new Promise((resolve) => {
    page.on('websocket', (socket) => {
      socket.on('framereceived', (frame) => {
        if (typeof frame.payload === 'string' && frame.payload.includes('"ready"')) resolve();
      });
    });
  });
  await page.goto(`${stack.apiOrigin}${path}`);
  await ready;
}

test('a timer started in one tab shows in the other, and stopping it there clears it in the first', async () => {
  member = await browserMember(stack, 'ada');
  const first = member.page;
  const second = await first.context().newPage();
  await openLive(first, `/p/${WORKSPACE}/time`);
  await openLive(second, `/p/${WORKSPACE}/home`);
  const timerIn = (page) => page.getByRole('status', { name: 'Running timer' });

  await first.getByRole('button', { name: 'Just start, name it later' }).click();
  await timerIn(first).waitFor({ timeout: 20_000 });
  await timerIn(second).waitFor({ timeout: 20_000 });
  assert.match(await timerIn(second).textContent(), /No task\d{2}:\d{2}:\d{2}/);

  await second.getByRole('button', { name: 'Stop the timer' }).click();
  await timerIn(first).waitFor({ state: 'detached', timeout: 20_000 });
  await first.getByRole('button', { name: 'Start a timer' }).waitFor();
  assert.deepEqual(member.errors, []);
});

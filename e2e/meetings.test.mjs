// Meetings in the browser: Ada and Ben (members of Northwind Studio) join the seeded "Design
// review" from its page in two Chromiums with fake cameras and microphones, against the real dev
// stack and its media room. Each must decode the other's video and receive their sound (read
// from the page's peer connections). A guest joins through the meeting's open link under a name
// of their own, and the service hears once that the guest left. Hands and reactions travel. The media room is restarted
// under the call, and media flows again. Last, Ada (the host) ends the meeting for everyone.
// The tests share one call and run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { waitFor } from './lib/host.mjs';
import { callGuest, callMember, GUEST_TOKEN, inCallWith, joinFromLobby, MEDIA_WAIT, pageShows, peopleInCall, waitForMediaFrom } from './lib/callMembers.mjs';
import { seededUser } from './lib/chatMembers.mjs';

let stack;
let ada;
let ben;
const closers = [];

before(async () => {
  stack = await startDevStack();
  ada = await callMember(stack, 'ada');
  closers.push(ada);
  ben = await callMember(stack, 'ben');
  closers.push(ben);
});

after(async () => {
  for (const c of closers) await c.close();
  await stack?.stop();
});

test('two members in browsers join the meeting and each decodes the other\'s video and hears their sound', async () => {
  await joinFromLobby(stack, ada.page);
  await joinFromLobby(stack, ben.page);
  await inCallWith(ada.page, 2);
  await inCallWith(ben.page, 2);
  const names = await peopleInCall(ada.page);
  assert.ok(names.some((n) => n.includes(seededUser(stack, 'ben').name)), `Ada's call lists Ben: ${names}`);

  await waitForMediaFrom(ada.page, { videos: 1, audios: 1 }, "Ben's video and sound at Ada's");
  await waitForMediaFrom(ben.page, { videos: 1, audios: 1 }, "Ada's video and sound at Ben's");
  assert.deepEqual(ada.errors, []);
  assert.deepEqual(ben.errors, []);
});

test('a raised hand and a reaction reach the other member', async () => {
  await ada.page.getByRole('button', { name: 'Raise your hand' }).click();
  await ben.page.getByLabel('1 hand raised').waitFor({ timeout: 60_000 });
  await ada.page.getByRole('button', { name: 'Lower your hand' }).click();
  await ben.page.getByLabel('1 hand raised').waitFor({ state: 'detached', timeout: 60_000 });

  await ben.page.getByRole('button', { name: 'Send a reaction' }).click();
  await ben.page.getByRole('button', { name: 'Send 🎉' }).click();
  const benName = seededUser(stack, 'ben').name;
  await ada.page.getByRole('img', { name: `${benName} reacted 🎉` }).waitFor({ timeout: 60_000 });
});

test('a guest joins through the open link with a name, and leaving is told to the service once', async () => {
  const guest = await callGuest();
  closers.push(guest);
  const leaves = [];
  guest.page.on('request', (r) => {
    if (r.method() === 'POST' && r.url().endsWith(`/guest/${GUEST_TOKEN}/leave`)) leaves.push(JSON.parse(r.postData()).identity);
  });
  await guest.page.goto(`${stack.apiOrigin}/meet/${GUEST_TOKEN}`);
  const join = guest.page.getByRole('button', { name: 'Join the meeting' });
  await join.waitFor({ timeout: 30_000 });

  // No name, no join: the page says why and asks nothing of the service.
  await guest.page.getByRole('textbox', { name: 'Your name' }).fill('   ');
  await join.click();
  await guest.page.getByRole('alert').filter({ hasText: 'Type your name to join, so people know who you are.' }).waitFor();

  await guest.page.getByRole('textbox', { name: 'Your name' }).fill('Grace Guest');
  await guest.page.getByRole('button', { name: 'Camera off' }).click();
  await join.click();
  await inCallWith(guest.page, 3);
  await waitFor('the guest by name in Ada\'s call', async () => (await peopleInCall(ada.page)).some((n) => n.includes('Grace Guest')), MEDIA_WAIT);
  await waitForMediaFrom(ada.page, { videos: 2, audios: 2 }, "Ben's and the guest's video and sound at Ada's");
  await waitForMediaFrom(guest.page, { videos: 2, audios: 2 }, "Ada's and Ben's video and sound at the guest's");

  await guest.page.getByRole('button', { name: 'Leave the call' }).click();
  await guest.page.getByRole('status').filter({ hasText: 'You left the meeting. You can come back in below.' }).waitFor({ timeout: 30_000 });
  await waitFor('the guest gone from Ada\'s call', async () => !(await peopleInCall(ada.page)).some((n) => n.includes('Grace Guest')), MEDIA_WAIT);
  await guest.page.getByRole('button', { name: 'Rejoin' }).waitFor();
  assert.equal(leaves.length, 1, 'one leave for the one join');
  assert.match(leaves[0], /\S/);
  assert.equal(await guest.page.evaluate(() => localStorage.getItem('moxlin-guest-name')), 'Grace Guest');
  assert.deepEqual(guest.errors, []);
});

test('the call survives a restart of the media room: both members receive media again', async () => {
  await stack.mediaRoom.restart();
  await inCallWith(ada.page, 2);
  await inCallWith(ben.page, 2);
  await waitForMediaFrom(ada.page, { videos: 1, audios: 1 }, "Ben's media at Ada's after the restart");
  await waitForMediaFrom(ben.page, { videos: 1, audios: 1 }, "Ada's media at Ben's after the restart");
});

test('the host ends the meeting for everyone: both leave the call and the lobby says it ended', async () => {
  await ada.page.getByRole('button', { name: 'End for everyone' }).click();
  const ask = ada.page.getByRole('dialog', { name: 'End the meeting for everyone?' });
  await ask.getByRole('button', { name: 'End meeting' }).click();
  for (const member of [ada, ben]) {
    await pageShows(member.page, /Ended after \d+ minutes?\. 2 people came\./, 'the ended meeting in the lobby');
    assert.equal(await member.page.getByRole('button', { name: /Join the meeting|Rejoin/ }).count(), 0, 'an ended meeting cannot be joined');
  }
});

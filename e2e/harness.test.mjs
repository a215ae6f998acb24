// The harness later end-to-end tests stand on: evaluate, type, click and screenshot in a window
// of the real client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost } from './lib/host.mjs';

test('the harness can evaluate, type, click and take a screenshot in the main window', async () => {
  const host = await startHost();
  try {
    const page = await host.mainPage();
    await page.evaluate(() => {
      const form = document.createElement('form');
      // Above whatever the application draws, so the clicks land on the probe.
      form.style.cssText = 'position:fixed;inset:0 auto auto 0;z-index:2147483647;background:#fff;padding:8px';
      form.innerHTML = '<input id="probe-name"><button id="probe-go" type="button">Go</button><output id="probe-out"></output>';
      form.querySelector('#probe-go').addEventListener('click', () => {
        form.querySelector('#probe-out').textContent = `hello ${form.querySelector('#probe-name').value}`;
      });
      document.body.append(form);
    });
    await page.type('#probe-name', 'moxlin');
    await page.click('#probe-go');
    assert.equal(await page.$eval('#probe-out', (e) => e.textContent), 'hello moxlin');
    const png = await page.screenshot();
    assert.equal(png.readUInt32BE(0), 0x89504e47);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 840]);
  } finally {
    await host.stop();
  }
});

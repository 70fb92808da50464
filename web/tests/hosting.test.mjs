// The site on any static host, and in a browser that cannot run it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { ConsoleLog, launchBrowser, servePlainly, silentWav, tapScreen } from './support.mjs';

describe('the web edition on a server that sends no isolation headers', () => {
  let server;
  let browser;

  before(async () => {
    server = await servePlainly();
    browser = await launchBrowser(silentWav(5));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('isolates itself through its service worker with one reload, then plays a clip with its sound', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const log = new ConsoleLog(page);
    const navigations = [];
    page.on('framenavigated', (frame) => frame === page.mainFrame() && navigations.push(frame.url()));
    const response = await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
    assert.equal(response.headers()['cross-origin-embedder-policy'], undefined, 'the server sends isolation headers itself');
    await log.waitFor(/first frame at/);
    assert.equal(await page.evaluate(() => crossOriginIsolated && typeof SharedArrayBuffer === 'function'), true);
    assert.equal(navigations.length, 2, navigations.join(', '));
    await page.click('#start');
    await log.waitFor(/call AudioIn::/);
    const from = log.lines.length;
    await tapScreen(page, 70, 120);
    const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, from);
    await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
    const sounding = await page.evaluate(() => MimlowPage.heard.reduce((n, chunk) => n + chunk.filter((s) => s !== 0).length, 0));
    assert.ok(sounding > 48000 / 4, `only ${sounding} samples of sound`);
    // Visited again, it is isolated at once.
    navigations.length = 0;
    await page.goto(server.url, { waitUntil: 'load' });
    await log.waitFor(/first frame at/, from);
    assert.equal(navigations.length, 1);
    assert.deepEqual(log.lines.filter((line) => /page error|SharedArrayBuffer/.test(line)), []);
    await page.close();
  });
});

describe('the web edition in a browser without WebAssembly', () => {
  let server;
  let browser;

  before(async () => {
    server = await servePlainly();
    // V8 without its compilers runs no WebAssembly.
    browser = await launchBrowser(silentWav(5), { args: ['--js-flags=--jitless'] });
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('says in words what is missing and what to do, and offers no start', async () => {
    const page = await browser.newPage();
    const log = new ConsoleLog(page);
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.equal(await page.evaluate(() => typeof WebAssembly), 'undefined');
    const text = await page.$eval('#notice', (e) => e.textContent);
    assert.match(text, /lacks .*WebAssembly/);
    assert.match(text, /Turn WebAssembly on/);
    assert.equal(await page.$eval('#start', (e) => e.hidden), true);
    assert.deepEqual(log.lines.filter((line) => /page error/.test(line)), []);
    await page.close();
  });
});

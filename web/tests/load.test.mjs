// The web edition loading on a slow network (Chromium's throttling, at a
// phone's 1.6 Mbit/s and 150 ms): the loading bar from the page's first
// paint until the first frame, the clips and the offline copy only after
// it, a touch that comes before its clip waits for it, and clips that
// never come are missing to the program, which goes on.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { ConsoleLog, launchBrowser, serveSite, silentWav } from './support.mjs';

const kSlowNetwork = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };

// Keeps every change of the loading bar, on the page's clock, from before
// the page's first byte is parsed, and when the offline copy was asked for.
function watchLoadingBar() {
  const register = navigator.serviceWorker.register.bind(navigator.serviceWorker);
  navigator.serviceWorker.register = (...args) => {
    window.offlineCopyAskedAt = performance.now();
    return register(...args);
  };
  window.loadingBar = [];
  new MutationObserver(() => {
    const bar = document.getElementById('progress');
    if (!bar) return;
    const seen = { at: performance.now(), value: Number(bar.getAttribute('aria-valuenow')), shown: !bar.hidden };
    const last = window.loadingBar[window.loadingBar.length - 1];
    if (!last || last.value !== seen.value || last.shown !== seen.shown) window.loadingBar.push(seen);
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

// A page on the slow network, in a browser context of its own (nothing
// cached, no service worker), its requests for the `refused` files failed.
async function slowPage(browser, url, { refused = [] } = {}) {
  const page = await (await browser.createBrowserContext()).newPage();
  const log = new ConsoleLog(page);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', kSlowNetwork);
  if (refused.length) {
    await page.setRequestInterception(true);
    page.on('request', (request) => (refused.includes(new URL(request.url()).pathname) ? request.abort() : request.continue()));
  }
  await page.evaluateOnNewDocument(watchLoadingBar);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  return { page, log };
}

// When each of the site's files was asked for and had come, on the page's clock.
function requests(page) {
  return page.evaluate(() =>
    performance.getEntriesByType('resource').map((entry) => ({ path: new URL(entry.name).pathname, start: entry.startTime, end: entry.responseEnd })),
  );
}

describe('the web edition on a slow network', () => {
  let server;
  let browser;

  before(async () => {
    server = await serveSite();
    browser = await launchBrowser(silentWav(60));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('shows a loading bar from the first paint that fills as the program comes, until the first frame; the clips and the offline copy come after it', async (t) => {
    const { page, log } = await slowPage(browser, `${server.url}?test`);
    await log.waitFor(/^first frame at \d+ ms$/, 0, 30000);
    const firstFrameAt = await page.evaluate(() => MimlowPage.firstFrameAt);
    t.diagnostic(`first frame ${Math.round(firstFrameAt)} ms after navigation`);
    const bar = await page.evaluate(() => window.loadingBar);
    assert.ok(bar.length > 0 && bar[0].shown && bar[0].value === 0, `the bar was not there, empty, from the start: ${JSON.stringify(bar[0])}`);
    const before = bar.filter((seen) => seen.at < firstFrameAt);
    assert.ok(before.every((seen) => seen.shown), 'the bar went before the first frame');
    const partly = before.filter((seen) => seen.value > 0 && seen.value < 100);
    assert.ok(partly.length >= 3, `the bar did not follow the download: ${JSON.stringify(before.map((seen) => seen.value))}`);
    assert.deepEqual(partly.map((seen) => seen.value), [...partly.map((seen) => seen.value)].sort((a, b) => a - b), 'the bar went back');
    assert.equal(bar[bar.length - 1].shown, false, 'the bar stayed after the first frame');

    await page.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 60000 });
    const asked = await requests(page);
    const clips = asked.filter((r) => r.path === '/clips.pack');
    assert.equal(clips.length, 1, `asked for: ${asked.map((r) => r.path)}`);
    assert.ok(clips[0].start > firstFrameAt, 'the clips were asked for before the first frame');
    const offlineCopyAskedAt = await page.evaluate(() => window.offlineCopyAskedAt);
    assert.ok(offlineCopyAskedAt > clips[0].end, 'the offline copy was begun before the clips had come');
    assert.deepEqual(log.lines.filter((line) => /page error|Aborted|EXCEPTION/.test(line)), []);
    await page.browserContext().close();
  });

  test('a touch before its clip has come waits for it and plays it', async () => {
    const { page, log } = await slowPage(browser, `${server.url}?test&trace`);
    await log.waitFor(/^first frame at \d+ ms$/, 0, 30000);
    await page.click('#start');
    const from = log.lines.length;
    await page.evaluate(() => {
      window.touchedAt = performance.now();
      document.querySelector('.target[data-region=horn]').click();
    });
    const opening = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, from, 30000);
    const opened = await log.waitFor(/event IPlayerEventListener::OnPlayerOpened\(/, opening, 20000);
    assert.match(log.lines[opened], /OnPlayerOpened\(0\)$/, 'the clip did not open');
    await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
    const touchedAt = await page.evaluate(() => window.touchedAt);
    const clips = (await requests(page)).find((r) => r.path === '/clips.pack');
    assert.ok(clips.end > touchedAt, 'the clips had come before the touch: the test touched too late');
    await page.browserContext().close();
  });

  test('clips that never come are missing to the program, which says so and goes on', async () => {
    const { page, log } = await slowPage(browser, `${server.url}?test&trace`, { refused: ['/clips.pack'] });
    await log.waitFor(/^first frame at \d+ ms$/, 0, 30000);
    await log.waitFor(/^the clips did not come: /, 0, 30000);
    await page.click('#start');
    for (const [region, clip] of [['horn', 'horn'], ['neck', 'neck']]) {
      const from = log.lines.length;
      await page.evaluate((name) => document.querySelector(`.target[data-region=${name}]`).click(), region);
      await log.waitFor(new RegExp(` EXCEPTION .*clip not opened: cannot open /res/Video/${clip}\\.avi\\.3GP: No such file`), from);
      await log.waitFor(/event IPlayerEventListener::OnPlayerOpened\(\d+\)/, from);
    }
    assert.deepEqual(log.lines.filter((line) => /page error|Aborted/.test(line)), []);
    await page.browserContext().close();
  });
});

// The web edition's loading in headless Chromium: the site's size as
// sent, and navigation to the first frame on a phone's slow network
// (Chromium's throttling at 1.6 Mbit/s down, 750 kbit/s up, 150 ms), a
// fresh browser each run, on the page's clock.
//   node bench/web-load.mjs [runs]
import { ConsoleLog, launchBrowser, serveSite, silentWav, siteSizes } from '../web/tests/support.mjs';

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => `${(bytes / 1e6).toFixed(3)} MB`;

const sizes = siteSizes();
console.log(`site (${sizes.files} files): whole ${mb(sizes.whole)}, with gzip ${mb(sizes.gzip)}, with Brotli ${mb(sizes.brotli)}`);

async function slow(session) {
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
}

const server = await serveSite();
const silence = silentWav(10);
try {
  const firstFrames = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await launchBrowser(silence);
    try {
      // A service worker's own requests are throttled apart from the page's:
      // the worker is put on the slow network too, as it would share it.
      browser.on('targetcreated', async (target) => {
        if (target.type() === 'service_worker') await slow(await target.createCDPSession()).catch(() => {});
      });
      const page = await browser.newPage();
      const log = new ConsoleLog(page);
      await slow(await page.createCDPSession());
      await page.goto(`${server.url}?test`, { waitUntil: 'domcontentloaded' });
      await log.waitFor(/^first frame at \d+ ms$/, 0, 60000);
      firstFrames.push(Math.round(await page.evaluate(() => MimlowPage.firstFrameAt)));
    } finally {
      await browser.close();
    }
  }
  console.log(`navigation to the first frame at 1.6 Mbit/s, 150 ms: median ${median(firstFrames)} ms of ${runs} fresh browsers (${firstFrames.join(', ')})`);
} finally {
  server.stop();
}

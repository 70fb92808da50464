// The web edition's figures per engine: navigation to the first frame and
// the tap to sound (and to the microphone's first sound), medians of five
// fresh browsers each, on a private sound server; and the site's size as
// sent whole, with gzip and with Brotli.
//   node figures.mjs        (after bash scripts/web.sh)
import fs from 'node:fs';

import { engines } from './engines.mjs';
import { ConsoleLog, serveSite, siteSizes, startDisplay, startSoundServer } from './support.mjs';

const rounds = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const display = await startDisplay();
const sound = await startSoundServer();
const server = await serveSite();
try {
  for (const engine of engines) {
    if (!fs.existsSync(engine.executable)) continue;
    const results = [];
    for (let round = 0; round < rounds; ++round) {
      const browser = await engine.launch(engine.executable, { ...process.env, ...display.env, ...sound.env });
      try {
        const page = await browser.newPage();
        const log = new ConsoleLog(page);
        await page.goto(`${server.url}?test`, { waitUntil: 'load' });
        await log.waitFor(/first frame at/);
        await page.click('#start');
        const started = await page.waitForFunction(() => MimlowPage.started?.sound && MimlowPage.started?.microphone && MimlowPage.started, { timeout: 15000 });
        const times = await started.jsonValue();
        results.push({
          firstFrame: await page.evaluate(() => MimlowPage.firstFrameAt),
          sound: times.sound - times.tap,
          microphone: times.microphone - times.tap,
        });
      } finally {
        await browser.close();
      }
    }
    const show = (key) => `${Math.round(median(results.map((r) => r[key])))} ms (${results.map((r) => Math.round(r[key])).join(', ')})`;
    console.log(`${engine.name}: navigation to first frame ${show('firstFrame')}; tap to sound ${show('sound')}; tap to the microphone's first sound ${show('microphone')}`);
  }
} finally {
  server.stop();
  await sound.stop();
  await display.stop();
}
const sizes = siteSizes();
const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;
console.log(`site (${sizes.files} files): whole ${mb(sizes.whole)}, with gzip ${mb(sizes.gzip)}, with Brotli ${mb(sizes.brotli)}`);

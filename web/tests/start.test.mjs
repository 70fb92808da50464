// The start tap when part of the start never comes, as in browsers whose
// audio worklet or microphone sometimes never answers: the page says so
// after two seconds and a try again that works leaves the cow listening.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ConsoleLog, findReplay, launchBrowser, paddedWav, serveSite, sourceDir } from './support.mjs';

// Makes the first call of a browser method never answer; later calls are the browser's own.
function hangFirstCall(owner, method) {
  const prototype = owner.split('.').reduce((o, key) => o[key], globalThis);
  const real = prototype[method];
  let calls = 0;
  prototype[method] = function (...args) {
    calls += 1;
    return calls === 1 ? new Promise(() => {}) : real.apply(this, args);
  };
}

describe('the start tap', () => {
  let server;
  let browser;

  before(async () => {
    server = await serveSite();
    browser = await launchBrowser(paddedWav(path.join(sourceDir, 'samples/sentence.wav'), 60));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  for (const [what, hang, said] of [
    ['nothing', null, null],
    ['the audio worklet', ['AudioWorklet.prototype', 'addModule'], /^Sound has not started/],
    ['the microphone', ['MediaDevices.prototype', 'getUserMedia'], /^The microphone has not started/],
  ]) {
    test(`when ${what} hangs, ${said ? 'the page says so and a try again starts listening' : 'the page says nothing'}`, async () => {
      const page = await browser.newPage();
      await page.setViewport({ width: 800, height: 600 });
      if (hang) await page.evaluateOnNewDocument(hangFirstCall, ...hang);
      const log = new ConsoleLog(page);
      await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
      await log.waitFor(/first frame at/);
      await page.click('#start');
      if (!said) {
        await new Promise((resolve) => setTimeout(resolve, 3000));
        assert.equal(await page.$eval('#notice', (e) => e.hidden), true, await page.$eval('#notice', (e) => e.textContent));
      } else {
        await page.waitForFunction(() => !document.getElementById('retry').hidden, { timeout: 10000 });
        assert.match(await page.$eval('#notice-text', (e) => e.textContent), said);
        assert.equal(await page.evaluate(() => MimlowPage.captured.length), 0);
        await page.click('#retry');
        await page.waitForFunction(() => document.getElementById('notice').hidden);
      }
      // Listening: the sentence is heard and repeated.
      const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/);
      const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/talking\.avi\.3GP", true\)/, stopped);
      await log.waitFor(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/, opened);
      await page.close();
    });
  }
});

// Some browsers' microphones give only exact zeros for a few seconds after
// they were granted, as if live: the program hears from the first sound on,
// and the page counts the microphone started only then, so that a visitor
// is told of dead seconds past the start's two.
describe('a microphone that is not live yet', () => {
  const kDeadSeconds = 3;
  let server;
  let browser;

  before(async () => {
    server = await serveSite();
    browser = await launchBrowser(paddedWav(path.join(sourceDir, 'samples/sentence.wav'), 60, kDeadSeconds));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  for (const [how, retry] of [
    ['left alone', false],
    ['tried again', true],
  ]) {
    test(`says it has not started, ${how} takes the notice back once it sounds, and the sentence it then hears is replayed whole`, async () => {
      const page = await browser.newPage();
      const log = new ConsoleLog(page);
      await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
      await log.waitFor(/first frame at/);
      await page.click('#start');
      await page.waitForFunction(() => !document.getElementById('retry').hidden, { timeout: 10000 });
      assert.match(await page.$eval('#notice-text', (e) => e.textContent), /^The microphone has not started/);
      const said = await page.evaluate(() => ({ sound: Boolean(MimlowPage.started.sound), captured: MimlowPage.captured.length }));
      assert.deepEqual(said, { sound: true, captured: 0 });
      if (retry) await page.click('#retry');
      await page.waitForFunction(() => document.getElementById('notice').hidden, { timeout: 10000 });
      // Started once it sounded, not when its dead seconds began to come.
      const started = await page.evaluate(() => MimlowPage.started.microphone - MimlowPage.started.tap);
      assert.ok(started >= (kDeadSeconds - 0.5) * 1000, `the microphone counted started ${Math.round(started)} ms after the tap`);
      const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/);
      const replay = await log.waitFor(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/, stopped);
      await log.waitFor(/ INFO .*StopPlayBack$/, replay, 40000);
      const { heard, captured } = await page.evaluate(() => ({
        heard: MimlowPage.heard.flatMap((chunk) => Array.from(chunk)),
        captured: MimlowPage.captured.map((second) => Array.from(second)),
      }));
      // The sentence grows loud 75 ms into its file: the program's first
      // second holds that, where the dead seconds would come first.
      const firstLoud = captured.flat().findIndex((b) => Math.abs(b - 128) > 48);
      assert.ok(firstLoud >= 0 && firstLoud < 0.2 * 32000, `the sentence grew loud ${(firstLoud / 32000).toFixed(2)} s into what the program heard`);
      const { at, matched } = findReplay(heard, captured);
      assert.ok(at >= 0, 'no second that the microphone gave was played whole');
      assert.ok(matched >= 2 * 32000, `only ${matched} samples of the sentence were replayed whole`);
      await page.close();
    });
  }
});

// The same behaviours on each browser engine, from Debian's packages, on a
// private sound server whose microphone hears the sample sentence: the site
// loads, the tap starts sound, the clips play with their sound, Tab and
// Enter touch the horn, a sentence is replayed whole, the microphone sign
// follows a clip, a recording holds the screen and a clip's sound, and a
// hidden page sends the application to the background. One browser at a
// time.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { engines } from './engines.mjs';
import { soundOf, soundOnsets, streamsOf } from './recordings.mjs';
import { ConsoleLog, findReplay, serveSite, sourceDir, startDisplay, startSoundServer, tapScreen } from './support.mjs';

const sentence = path.join(sourceDir, 'samples/sentence.wav');

// The program takes a second of sound as loud when a sample lies this far
// from the middle, and replays from the first loud second to the first
// quiet one.
const kLoud = 48;

// The stretch of 8-bit samples at 32000 Hz loud to the program, in seconds.
function loudSeconds(bytes) {
  let first = -1;
  let last = -1;
  for (let i = 0; i < bytes.length; ++i) {
    if (Math.abs(bytes[i] - 128) > kLoud) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return first < 0 ? 0 : (last - first + 1) / 32000;
}

// The same of the sentence's own file, 16-bit samples.
function sentenceLoudSeconds() {
  const wav = fs.readFileSync(sentence);
  const rate = wav.readUInt32LE(24);
  let first = -1;
  let last = -1;
  for (let i = 0, at = 44; at + 1 < wav.length; ++i, at += 2) {
    if (Math.abs(wav.readInt16LE(at)) > kLoud * 256) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return (last - first + 1) / rate;
}

for (const engine of engines) {
  describe(`the web edition in ${engine.name}`, { skip: !fs.existsSync(engine.executable) && `no ${engine.executable}` }, () => {
    let display;
    let sound;
    let server;
    let browser;
    let page;
    let log;

    async function launchAndLoad() {
      browser = await engine.launch(engine.executable, { ...process.env, ...display?.env, ...sound.env });
      page = await browser.newPage();
      await page.setViewport({ width: 800, height: 600 });
      log = new ConsoleLog(page);
      await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
      await log.waitFor(/first frame at \d+ ms/);
    }

    before(async () => {
      if (engine.needsDisplay) display = await startDisplay();
      sound = await startSoundServer();
      server = await serveSite();
      await launchAndLoad();
    });

    after(async () => {
      await browser?.close();
      server?.stop();
      await sound?.stop();
      await display?.stop();
    });

    test('loads isolated, with shared memory, and shows the cow', async () => {
      assert.deepEqual(await page.evaluate(() => [crossOriginIsolated, typeof SharedArrayBuffer]), [true, 'function']);
      assert.equal(await page.$eval('#start', (e) => e.hidden), false);
    });

    // The tap, and the try again that a start which has not come in time
    // offers, as a visitor would tap it; which of sound and microphone came.
    async function startByTapping() {
      await page.click('#start');
      const started = () => page.evaluate(() => ({ sound: Boolean(MimlowPage.started?.sound), microphone: Boolean(MimlowPage.started?.microphone) }));
      for (let tries = 1; tries <= 5; ++tries) {
        const outcome = await page.waitForFunction(
          () => (MimlowPage.started?.sound && MimlowPage.started?.microphone && 'started') || (!document.getElementById('retry').hidden && document.getElementById('notice-text').textContent),
          { timeout: 10000 },
        );
        const said = await outcome.jsonValue();
        if (said === 'started') return started();
        assert.match(said, /has not started/);
        // A microphone granted but not live yet gives dead seconds first
        // (Firefox's do): the notice says so, and a visitor who waits a
        // moment sees it go by itself once the microphone sounds.
        if ((await started()).sound) {
          const cameAlone = await page
            .waitForFunction(() => MimlowPage.started?.microphone, { timeout: 3000 })
            .then(() => true, () => false);
          if (cameAlone) {
            console.log(`# ${engine.name}: ${said} It went by itself.`);
            return started();
          }
        }
        console.log(`# ${engine.name}: ${said} Trying again.`);
        // A late start takes the notice and its button away by itself.
        await page.click('#retry').catch(async (error) => {
          if (!(await started()).microphone) throw error;
        });
      }
      return started();
    }

    test('the tap starts the sound and the microphone, or says it has not and a try again does', async () => {
      let started = await startByTapping();
      if (!started.sound && engine.soundMayNeverStart) {
        // The page said so every time, as it must; this launch of the
        // browser has no sound at all, and the next one may. A microphone
        // that never came once sound had is no such launch: it fails.
        console.log(`# ${engine.name}: five tries did not start sound in this launch; launching it again`);
        await browser.close();
        await launchAndLoad();
        started = await startByTapping();
      }
      assert.deepEqual(started, { sound: true, microphone: true }, 'five tries did not start the sound and the microphone');
      await page.waitForFunction(() => document.getElementById('notice').hidden);
      await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/);
    });

    test('a sentence said into the microphone is replayed whole', async () => {
      const start = log.lines.length;
      await sound.say(sentence);
      const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/, start);
      const playback = await log.waitFor(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/, stopped);
      await log.waitFor(/ INFO .*StopPlayBack$/, playback, 40000);
      // What the speaker played reaches the test a little after the program
      // has been told it was played.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const { heard, captured } = await page.evaluate(() => ({
        heard: MimlowPage.heard.flatMap((chunk) => Array.from(chunk)),
        captured: MimlowPage.captured.map((second) => Array.from(second)),
      }));
      // All of the sentence came from the microphone, and all of that was
      // played back, sample for sample.
      const said = sentenceLoudSeconds();
      assert.ok(loudSeconds(captured.flat()) >= said - 0.1, `the microphone gave ${loudSeconds(captured.flat()).toFixed(2)} s of the sentence's ${said.toFixed(2)} s`);
      const replay = findReplay(heard, captured);
      assert.ok(replay.at >= 0, 'no second that the microphone gave was played whole');
      const replayed = loudSeconds(captured.slice(replay.from, replay.from + replay.count).flat());
      const perSecond = captured.map((second) => loudSeconds(second).toFixed(2)).join(', ');
      assert.ok(replayed >= said - 0.1, `${replayed.toFixed(2)} s of the sentence's ${said.toFixed(2)} s were replayed (seconds ${replay.from} to ${replay.from + replay.count - 1} of ${perSecond})`);
    });

    for (const [region, x, y, clip] of [
      ['horn', 70, 120, 'horn'],
      ['neck', 190, 120, 'neck'],
      ['udder', 320, 120, 'vumya'],
    ]) {
      test(`a touch on the ${region} plays its clip, its pictures and its sound`, async () => {
        await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, log.find(/StopPlayBack$/) + 1);
        const start = log.lines.length;
        const heardBefore = await page.evaluate(() => MimlowPage.heard.length);
        const pictureBefore = await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 400, 240).data.filter((_, i) => i % 97 === 0)));
        await tapScreen(page, x, y);
        const opened = await log.waitFor(new RegExp(`call Player::OpenFile\\("/Res/240x400/Video/${clip}\\.avi\\.3GP", (true|false)\\) = 0`), start);
        await log.waitFor(/event IPlayerEventListener::OnPlayerOpened\(0\)/, opened);
        await new Promise((resolve) => setTimeout(resolve, 700));
        const picture = await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 400, 240).data.filter((_, i) => i % 97 === 0)));
        const changed = picture.filter((v, i) => v !== pictureBefore[i]).length;
        assert.ok(changed > picture.length / 20, `only ${changed} of ${picture.length} sampled values changed while the ${clip} clip played`);
        await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
        const sounding = await page.evaluate(
          (from) => MimlowPage.heard.slice(from).reduce((n, chunk) => n + chunk.filter((s) => s !== 0).length, 0),
          heardBefore,
        );
        assert.ok(sounding > 48000 / 4, `only ${sounding} samples of sound while the ${clip} clip played`);
      });
    }

    test('Tab reaches the horn, and Enter touches it', async () => {
      const start = log.lines.length;
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'the horn');
      await page.keyboard.press('Enter');
      const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, start);
      await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
    });

    test('the microphone sign listens, shows the cow talking while a clip sounds, and listens again', async () => {
      const sign = () => page.$eval('#listening', (e) => e.dataset.state);
      await page.waitForFunction(() => document.getElementById('listening').dataset.state === 'listening');
      const start = log.lines.length;
      await tapScreen(page, 70, 120);
      const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, start);
      await page.waitForFunction(() => document.getElementById('listening').dataset.state === 'talking');
      await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
      await page.waitForFunction(() => document.getElementById('listening').dataset.state === 'listening');
      assert.equal(await sign(), 'listening');
    });

    test('records the screen and the speaker, a touch clip\'s sound in it, into a file named as the desktop names its own', async (t) => {
      if (await page.$eval('#record', (b) => b.hidden)) return t.skip(`${engine.name} records nothing here (no MediaRecorder, no canvas captureStream, or no type its MediaRecorder takes)`);
      await page.click('#record');
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const start = log.lines.length;
      await tapScreen(page, 70, 120);
      const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, start);
      await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
      await page.click('#record');
      await page.waitForFunction(() => !document.getElementById('share').hidden);
      // The kept file itself, as the share button would hand it on.
      const { name, type, data } = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const file = recording.kept;
            const reader = new FileReader();
            reader.onload = () => resolve({ name: file.name, type: file.type, data: reader.result.slice(reader.result.indexOf(',') + 1) });
            reader.readAsDataURL(file);
          }),
      );
      assert.match(name, /^mimlow-\d{8}-\d{6}\.(mp4|webm)$/);
      assert.equal(type, name.endsWith('.mp4') ? 'video/mp4' : 'video/webm');
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-recording-')), name);
      fs.writeFileSync(file, Buffer.from(data, 'base64'));
      const streams = streamsOf(file);
      assert.deepEqual(streams.map((s) => s.codec_type).sort(), ['audio', 'video'], `${name}: ${JSON.stringify(streams)}`);
      assert.deepEqual(streams.filter((s) => s.codec_type === 'video').map((s) => [s.width, s.height]), [[400, 240]]);
      const onsets = soundOnsets(soundOf(file));
      assert.equal(onsets.length, 1, `sounds begin at ${onsets.map((s) => s.toFixed(2))} s of the recording`);
      assert.ok(onsets[0] > 0.8, `the horn sounds ${onsets[0].toFixed(2)} s into the recording, touched a second in`);
      t.diagnostic(`${engine.name}: ${name}, the horn sounds ${onsets[0].toFixed(2)} s in`);
    });

    test(`hidden ${engine.hiddenHow}, the application goes to the background; shown, it comes back`, async () => {
      const at = log.lines.length;
      const hidden = await engine.hide(browser);
      // Not asked while it is hidden: a WebDriver speaks to the window in front only.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await engine.show(browser, page, hidden);
      const background = await log.waitFor(/event Application::OnBackground\(\)/, at);
      const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/, background);
      const shown = await log.waitFor(/event Application::OnForeground\(\)/, stopped);
      await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, shown);
      assert.equal(await page.evaluate(() => document.hidden), false);
    });
  });
}

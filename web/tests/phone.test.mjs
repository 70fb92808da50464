// The web edition on emulated phones in a real Chromium, headless: the
// buttons and the microphone sign beside the screen, the sign through a
// mimic cycle and a refusal, and a recording of the screen and the speaker
// held against what the headless backend shows and plays for the same taps.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { frameAt, framesOf, pictureDifference, soundOf, soundOnsets, streamsOf } from './recordings.mjs';
import { alignedError, clipRecords, ConsoleLog, launchBrowser, logRecords, paddedWav, serveSite, silentWav, sourceDir } from './support.mjs';

// [width, height, device pixel ratio], each held upright and sideways.
const phones = [
  [360, 640, 2],
  [390, 844, 3],
  [412, 915, 2.625],
].flatMap(([width, height, ratio]) => [
  [width, height, ratio],
  [height, width, ratio],
]);
const held = ([width, height]) => `${Math.min(width, height)} x ${Math.max(width, height)} phone held ${height > width ? 'upright' : 'sideways'}`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A finger on the touch screen, through the browser's own touch input.
async function touchAt(page, x, y) {
  const session = await page.createCDPSession();
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}

async function touchElement(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await touchAt(page, box.x + box.width / 2, box.y + box.height / 2);
}

// A finger at a point of the 400 x 240 screen.
async function touchScreen(page, x, y) {
  const box = await (await page.$('#screen')).boundingBox();
  await touchAt(page, box.x + ((x + 0.5) * box.width) / 400, box.y + ((y + 0.5) * box.height) / 240);
}

// The page as a phone shows it, with what happened on one clock: the sign's
// states, the program's console lines, and the page's own events (the
// record button's clicks, the first touch of each tap, the page hidden).
// `prepare` is given the page before it loads.
async function openPhone(browser, url, [width, height, ratio], prepare = async () => {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
  const log = new ConsoleLog(page);
  await prepare(page);
  await page.evaluateOnNewDocument(() => {
    const timeline = [];
    window.timeline = timeline;
    const real = console.log;
    console.log = (...args) => {
      timeline.push({ t: performance.now(), line: args.join(' ') });
      real.apply(console, args);
    };
    document.addEventListener('DOMContentLoaded', () => {
      const sign = document.getElementById('listening');
      const note = () => timeline.push({ t: performance.now(), sign: sign.dataset.state, level: Number(sign.dataset.level) });
      note();
      new MutationObserver(note).observe(sign, { attributes: true, attributeFilter: ['data-state', 'data-level'] });
      document.getElementById('record').addEventListener('click', (event) => timeline.push({ t: event.timeStamp, event: 'record' }));
      document.getElementById('screen').addEventListener('pointerdown', (event) => timeline.push({ t: event.timeStamp, event: 'touch' }));
      // Before the page's own listener, which changes the sign.
      window.addEventListener('visibilitychange', (event) => timeline.push({ t: event.timeStamp, event: document.visibilityState }), true);
    });
  });
  await page.goto(url, { waitUntil: 'load' });
  await log.waitFor(/first frame at/);
  return { page, log, timeline: () => page.evaluate(() => window.timeline) };
}

// The sign as it is now.
const signNow = (page) => page.$eval('#listening', (e) => ({ state: e.dataset.state, level: Number(e.dataset.level), label: e.getAttribute('aria-label') }));

// The first entry from `from` on that `match` takes, and where it is.
function findEntry(timeline, match, from = 0) {
  const at = timeline.findIndex((entry, i) => i >= from && match(entry));
  assert.ok(at >= 0, `nothing in the timeline matches ${match}`);
  return at;
}
const lineMatching = (pattern) => (entry) => entry.line !== undefined && pattern.test(entry.line);

// The sign's state at each entry of the timeline.
function signStates(timeline) {
  let state = null;
  return timeline.map((entry) => {
    if (entry.sign) state = entry.sign;
    return state;
  });
}

const hideBehindAnotherTab = async (browser) => {
  const other = await browser.newPage();
  await other.bringToFront();
  return other;
};
const showAgain = async (page, other) => {
  await page.bringToFront();
  await other.close();
};

describe('the web edition on a phone, its buttons and its microphone sign', () => {
  let server;
  let refusing; // a browser that refuses the microphone
  let listening; // one whose microphone says the sample sentence once

  before(async () => {
    server = await serveSite();
    refusing = await launchBrowser(silentWav(5), { refuseMicrophone: true });
    // The sentence a few seconds after the start, so that the sign is seen
    // listening first.
    listening = await launchBrowser(paddedWav(path.join(sourceDir, 'samples/sentence.wav'), 90, 4));
  });

  after(async () => {
    await refusing?.close();
    await listening?.close();
    server?.stop();
  });

  for (const phone of phones) {
    test(`on a ${held(phone)}, the buttons and the sign sit beside the picture, never on it, and the picture keeps its size`, async () => {
      const [width, height] = phone;
      const { page } = await openPhone(refusing, `${server.url}?trace`, phone);
      assert.equal(await page.$eval('#controls', (e) => e.hidden), true, 'the buttons before the start');
      await touchElement(page, '#start');
      await page.waitForFunction(() => !document.getElementById('notice').hidden);
      await page.click('#notice-close');
      const boxes = await page.evaluate(() =>
        Object.fromEntries(
          ['screen', 'full-screen', 'record', 'listening'].map((id) => {
            const { left, top, right, bottom } = document.getElementById(id).getBoundingClientRect();
            return [id, { left, top, right, bottom }];
          }),
        ),
      );
      const { screen } = boxes;
      assert.ok(Math.abs(screen.right - screen.left - Math.min(width / 400, height / 240) * 400) < 0.5, `the picture is ${screen.right - screen.left} px wide`);
      for (const id of ['full-screen', 'record', 'listening']) {
        const box = boxes[id];
        assert.ok(box.right - box.left >= 40 && box.bottom - box.top >= 40, `${id}: ${JSON.stringify(box)}`);
        assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height, `${id} leaves the window: ${JSON.stringify(box)}`);
        const overlaps = box.left < screen.right - 0.5 && box.right > screen.left + 0.5 && box.top < screen.bottom - 0.5 && box.bottom > screen.top + 0.5;
        assert.ok(!overlaps, `${id} ${JSON.stringify(box)} covers the picture ${JSON.stringify(screen)}`);
      }
      await page.close();
    });
  }

  test('refused, the sign says the microphone is off, before the start, after it and while the cow plays a clip', async () => {
    const { page, log, timeline } = await openPhone(refusing, `${server.url}?trace`, [640, 360, 2]);
    assert.deepEqual(await signNow(page), { state: 'off', level: 0, label: 'Microphone off' });
    await touchElement(page, '#start');
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    await log.waitFor(/call AudioIn::/);
    const from = log.lines.length;
    await touchScreen(page, 70, 120);
    const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, from);
    await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
    // The speaker sounded meanwhile; the sign still says off.
    assert.deepEqual([...new Set(signStates(await timeline()))], ['off']);
    await page.close();
  });

  for (const phone of [[412, 915, 2.625], [915, 412, 2.625]]) {
    test(`on a ${held(phone)}, the sign listens, hears the sentence with its level, shows the cow talking, listens again, and is off while hidden`, async () => {
      const { page, log, timeline } = await openPhone(listening, `${server.url}?trace`, phone);
      await touchElement(page, '#start');
      const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/, 0, 30000);
      const ended = await log.waitFor(/ INFO .*StopPlayBack$/, stopped, 40000);
      await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, ended);
      await page.waitForFunction(() => document.getElementById('listening').dataset.state === 'listening');
      // Hidden and shown again.
      const other = await hideBehindAnotherTab(listening);
      await page.waitForFunction(() => document.hidden);
      await page.waitForFunction(() => document.getElementById('listening').dataset.state === 'off');
      await showAgain(page, other);
      await page.waitForFunction(() => document.getElementById('listening').dataset.state === 'listening');

      const events = await timeline();
      const states = signStates(events);
      const started = findEntry(events, lineMatching(/ INFO .*StartRecording\(\) .*> Added buffer$/));
      const stop = findEntry(events, lineMatching(/ INFO .*StopRecording, 0$/), started);
      const replay = findEntry(events, lineMatching(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/), stop);
      const replayEnd = findEntry(events, lineMatching(/ INFO .*StopPlayBack$/), replay);
      const hidden = findEntry(events, (e) => e.event === 'hidden', replayEnd);
      const shown = findEntry(events, (e) => e.event === 'visible', hidden);
      assert.equal(states[0], 'off', 'before the start');
      // Listening before the sentence, then hearing it, loud, before the
      // program takes it as said.
      const heard = findEntry(events, (e) => e.sign === 'hearing', started);
      assert.ok(heard < stop, 'the sign never showed the sentence heard before the program took it');
      assert.ok(states.slice(started, heard).includes('listening'), 'the sign did not listen before the sentence');
      const loudest = Math.max(...events.slice(heard, stop).filter((e) => e.sign).map((e) => e.level));
      assert.ok(loudest >= 0.5, `the loudest level shown was ${loudest}`);
      assert.ok(events.slice(heard, stop).some((e) => e.sign === 'hearing' && e.level > 0 && e.level < loudest), 'the level never moved');
      // Talking from the replay's start to its end, every moment of it.
      assert.deepEqual([...new Set(states.slice(replay, replayEnd))], ['talking']);
      // Listening again, off while hidden, and back.
      assert.ok(states.slice(replayEnd, hidden).includes('listening'), 'the sign did not listen again after the replay');
      const offAt = findEntry(events, (e) => e.sign === 'off', hidden);
      assert.ok(offAt < shown, 'the sign was not off while the page was hidden');
      assert.equal(states[shown - 1], 'off');
      assert.equal((await signNow(page)).label, 'Listening');
      await page.close();
    });
  }
});

// How far a second of one sound is from another's, from the given onsets,
// aligned within five milliseconds.
function soundError(have, haveFrom, want, wantFrom) {
  const a = Math.round(haveFrom * 48000);
  const b = Math.round(wantFrom * 48000);
  return alignedError(have, a, want, b, { length: 48000, skip: 480, shift: 240, step: 2 });
}

describe('the web edition on a phone, recording', () => {
  const mimlow = process.env.MIMLOW_BINARY || path.join(sourceDir, 'build/bin/mimlow');
  // The taps, seconds after the record button; the headless run has them
  // from its start.
  const taps = [
    ['horn', [70, 120], 1],
    ['neck', [190, 120], 5],
  ];
  const stopAfter = 9;
  let server;
  let browser;
  let headless; // { sound, frames, log }
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-recordings-'));

  before(async () => {
    server = await serveSite();
    browser = await launchBrowser(silentWav(5));
    if (!fs.existsSync(mimlow)) return;
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-recording-'));
    const script = [...taps.map(([, [x, y], t]) => `${t} touch ${x} ${y}`), `${stopAfter} quit`].join('\n');
    fs.writeFileSync(path.join(dir, 'taps.script'), `${script}\n`);
    execFileSync(mimlow, ['--headless', '--script', 'taps.script', '--log', 'log.txt', '--speaker', 'speaker.wav', '--screen', 'screen.mp4'], { cwd: dir });
    headless = {
      sound: soundOf(path.join(dir, 'speaker.wav')),
      frames: framesOf(path.join(dir, 'screen.mp4')),
      log: fs.readFileSync(path.join(dir, 'log.txt'), 'utf8').split('\n'),
    };
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  // A page on a phone held sideways that saves downloads in a folder of
  // its own, started and listening; `prepare` as openPhone's.
  async function startedPhone(folder, prepare) {
    const phone = await openPhone(browser, `${server.url}?trace`, [844, 390, 3], async (page) => {
      const session = await page.createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
      if (prepare) await prepare(page);
    });
    await touchElement(phone.page, '#start');
    await phone.log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/);
    await phone.page.waitForFunction(() => !document.getElementById('record').disabled);
    return phone;
  }

  // Presses share and waits for the file it saves.
  async function savedRecording(page, folder) {
    await page.waitForFunction(() => !document.getElementById('share').hidden);
    await touchElement(page, '#share');
    for (let i = 0; i < 100; ++i) {
      const files = fs.readdirSync(folder).filter((f) => !f.endsWith('.crdownload'));
      if (files.length) return path.join(folder, files[0]);
      await sleep(100);
    }
    throw new Error('nothing was saved');
  }

  test('records the screen and the speaker into an MP4 that holds what the headless backend shows and plays for the same taps', async (t) => {
    if (!headless) return t.skip(`no headless launcher at ${mimlow} (build it with scripts/build.sh)`);
    const folder = fs.mkdtempSync(path.join(downloads, 'mp4-'));
    const { page, log, timeline } = await startedPhone(folder);
    const from = log.lines.length;
    await touchElement(page, '#record');
    assert.equal(await page.$eval('#record', (b) => b.getAttribute('aria-pressed')), 'true');
    const pressed = Date.now();
    for (const [, [x, y], at] of taps) {
      await sleep(Math.max(0, pressed + at * 1000 - Date.now()));
      await touchScreen(page, x, y);
    }
    await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, log.find(/neck\.avi\.3GP/, from), 20000);
    await sleep(Math.max(0, pressed + stopAfter * 1000 - Date.now()));
    await touchElement(page, '#record');
    const file = await savedRecording(page, folder);
    assert.match(path.basename(file), /^mimlow-\d{8}-\d{6}\.mp4$/);

    const streams = streamsOf(file);
    assert.deepEqual(streams.map((s) => s.codec_type).sort(), ['audio', 'video']);
    assert.deepEqual(streams.filter((s) => s.codec_type === 'video').map((s) => [s.width, s.height]), [[400, 240]]);

    // The page's own times of the record button and the taps.
    const events = (await timeline()).filter((e) => e.event);
    const [start, stop] = events.filter((e) => e.event === 'record').map((e) => e.t / 1000);
    const touched = events.filter((e) => e.event === 'touch').map((e) => e.t / 1000 - start);
    assert.equal(touched.length, taps.length);

    const sound = soundOf(file);
    const frames = framesOf(file);
    const onsets = soundOnsets(sound);
    const headlessOnsets = soundOnsets(headless.sound);
    assert.equal(onsets.length, taps.length, `sounds begin at ${onsets.map((s) => s.toFixed(2))} s of the recording`);
    assert.equal(headlessOnsets.length, taps.length);
    // The recording's length is the time the button was held down, and its
    // taps lie where they were made, their sounds as far after them as the
    // headless backend has them: a recorder starts and stops within a few
    // hundredths of a second of being asked, and a tap takes a little
    // longer to sound in a browser than on the virtual clock.
    t.diagnostic(`recorded ${(sound.length / 48000).toFixed(3)} s of ${(stop - start).toFixed(3)} s held; touches at ${touched.map((x) => x.toFixed(3))} s, sounds at ${onsets.map((x) => x.toFixed(3))} s; headless sounds ${headlessOnsets.map((x, k) => (x - taps[k][2]).toFixed(3))} s after its touches`);
    assert.ok(Math.abs(sound.length / 48000 - (stop - start)) < 0.25, `${(sound.length / 48000).toFixed(2)} s recorded of ${(stop - start).toFixed(2)} s`);
    for (const [k, [name, , at]] of taps.entries()) {
      const delay = headlessOnsets[k] - at;
      assert.ok(Math.abs(onsets[k] - touched[k] - delay) < 0.25, `${name}: touched at ${touched[k].toFixed(2)} s, sounds at ${onsets[k].toFixed(2)} s; headless ${delay.toFixed(2)} s after`);
    }

    // Each tap's sound is the headless speaker's, through a lossy encoder.
    for (const [k, [name]] of taps.entries()) {
      const error = soundError(sound, onsets[k], headless.sound, headlessOnsets[k]);
      t.diagnostic(`${name}: sound off by ${(error * 100).toFixed(1)} %`);
      assert.ok(error < 0.35, `${name}: the recorded sound is off by ${(error * 100).toFixed(0)} %`);
    }

    // The pictures: the still before the first tap, then each clip's at
    // moments after its sound began, against the headless screen's frames
    // around the same moment (a browser shows a picture when its sound is
    // heard, a little after the recorder takes that sound).
    const still = pictureDifference(frameAt(frames, 0).pixels, frameAt(headless.frames, 0.5).pixels);
    t.diagnostic(`the first picture: ${still.toFixed(2)} off the still`);
    assert.ok(still < 2.5, `the first picture is ${still.toFixed(2)} off the still`);
    for (const [k, [name]] of taps.entries()) {
      for (const after of [0.3, 0.8, 1.3, 1.8]) {
        const have = frameAt(frames, onsets[k] + after);
        const difference = Math.min(
          ...headless.frames.filter((f) => Math.abs(f.t - (headlessOnsets[k] + after)) <= 0.2).map((f) => pictureDifference(have.pixels, f.pixels)),
        );
        const fromStill = pictureDifference(have.pixels, frameAt(headless.frames, 0.5).pixels);
        t.diagnostic(`${name}, ${after} s: picture ${difference.toFixed(2)} off the headless screen, ${fromStill.toFixed(2)} off the still`);
        // Lossy twice over (the recorder's encoder and the headless
        // screen's) the same picture is some 1.5 off; a clip's pictures
        // differ from the still by 2.5 and more.
        assert.ok(difference < 2.5 && difference < 0.75 * fromStill, `${name}, ${after} s into its sound: ${difference.toFixed(2)} off the headless screen, ${fromStill.toFixed(2)} off the still`);
      }
      // As many of the clip's frames as the headless screen has in its
      // first two seconds, give or take a few a recorder drops or doubles.
      const count = (list, t0) => new Set(list.filter((f) => f.t >= t0 && f.t < t0 + 2).map((f) => f.pixels.toString())).size;
      const recorded = count(frames, onsets[k]);
      const shown = count(headless.frames, headlessOnsets[k]);
      t.diagnostic(`${name}: ${recorded} distinct pictures recorded in its first 2 s, ${shown} shown headless`);
      assert.ok(recorded >= shown * 0.75, `${name}: ${recorded} distinct pictures recorded of the ${shown} shown`);
    }

    // Recording changed nothing the application did: each clip's records,
    // from its open to its end, are the headless run's.
    assert.deepEqual(clipRecords(logRecords(log.lines.slice(from))), clipRecords(logRecords(headless.log)));
    await page.close();
  });

  test('hiding the page ends the recording and keeps it: a WebM where the browser records no MP4', async () => {
    const folder = fs.mkdtempSync(path.join(downloads, 'webm-'));
    // A browser that records no MP4.
    const { page, timeline } = await startedPhone(folder, (page) =>
      page.evaluateOnNewDocument(() => {
        const real = MediaRecorder.isTypeSupported.bind(MediaRecorder);
        MediaRecorder.isTypeSupported = (type) => !/mp4/.test(type) && real(type);
      }),
    );
    await touchElement(page, '#record');
    await sleep(2000);
    await touchScreen(page, 70, 120);
    await sleep(1000);
    const other = await hideBehindAnotherTab(browser);
    await page.waitForFunction(() => document.hidden);
    await sleep(1500);
    await showAgain(page, other);
    await page.waitForFunction(() => !document.hidden);
    assert.equal(await page.$eval('#record', (b) => b.getAttribute('aria-pressed')), 'false');
    const file = await savedRecording(page, folder);
    assert.match(path.basename(file), /^mimlow-\d{8}-\d{6}\.webm$/);
    const events = (await timeline()).filter((e) => e.event);
    const start = events.find((e) => e.event === 'record').t / 1000;
    const hidden = events.find((e) => e.event === 'hidden').t / 1000;
    const length = soundOf(file).length / 48000;
    assert.ok(Math.abs(length - (hidden - start)) < 0.25, `${length.toFixed(2)} s recorded, hidden ${(hidden - start).toFixed(2)} s after the start`);
    assert.equal(soundOnsets(soundOf(file)).length, 1, 'the horn\'s sound');
    await page.close();
  });

  for (const [how, answer, shares, saves] of [
    ['takes it', 'resolve', 1, false],
    ['is closed without sharing', 'AbortError', 1, false],
    ['fails', 'NotAllowedError', 1, true],
  ]) {
    test(`the share button hands the recording to the share sheet where there is one; when the sheet ${how}, it is ${saves ? '' : 'not '}saved`, async () => {
      const folder = fs.mkdtempSync(path.join(downloads, 'share-'));
      // The phone's share sheet, which a desktop Chromium lacks.
      const { page } = await startedPhone(folder, (page) =>
        page.evaluateOnNewDocument((outcome) => {
          window.shared = [];
          navigator.canShare = (data) => Boolean(data && data.files && data.files.every((f) => f instanceof File));
          navigator.share = async (data) => {
            window.shared.push(data.files.map((f) => [f.name, f.type, f.size]));
            if (outcome !== 'resolve') throw new DOMException('the share sheet', outcome);
          };
        }, answer),
      );
      await touchElement(page, '#record');
      await sleep(1500);
      await touchElement(page, '#record');
      await page.waitForFunction(() => !document.getElementById('share').hidden);
      await touchElement(page, '#share');
      await page.waitForFunction((n) => window.shared.length === n, {}, shares);
      const [[[name, type, size]]] = await page.evaluate(() => window.shared);
      assert.match(name, /^mimlow-\d{8}-\d{6}\.mp4$/);
      assert.equal(type, 'video/mp4');
      assert.ok(size > 1000, `${size} bytes`);
      await sleep(1000);
      assert.equal(fs.readdirSync(folder).length > 0, saves, `saved: ${fs.readdirSync(folder)}`);
      await page.close();
    });
  }
});

// What is timed by when the speaker is heard, in Chromium, headless: each
// offset is between two events of one page, on the page's clock. The
// speaker's sound is the page's test tap of what its worklet played, each
// block placed where the engine says it is heard (getOutputTimestamp); a
// microphone sample is placed where the worklet took it; the program's
// events are the times of its log's lines, the pictures the times the page
// drew them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ConsoleLog, findReplay, launchBrowser, serveSite, sourceDir, tapScreen, writeWav } from './support.mjs';

const kRate = 48000;
const kHorn = [70, 120];
// The microphone's file: a quiet room throughout, and a loud signal of
// unequal seconds at these times: the first is spoken over by the horn,
// the second begins while the horn's gate holds, the third comes with
// nothing playing.
const kSpeech = [
  [1.0, 5.0],
  [13.5, 17.5],
  [26.0, 28.0],
];

function microphoneWav(seconds) {
  let sign = 1;
  return writeWav('microphone.wav', kRate, seconds * kRate, (i) => {
    const t = i / kRate;
    // Loud in every sample, its sign drawn anew every 2 ms.
    if (i % 96 === 0 && Math.random() < 0.5) sign = -sign;
    return kSpeech.some(([from, to]) => t >= from && t < to) ? sign * 20000 : Math.floor(Math.random() * 5) - 2;
  });
}

// How far into a horn's sound its first sample other than zero comes, by
// the headless backend's speaker: the clip's own silence, not the page's.
function hornLeadMs() {
  const mimlow = process.env.MIMLOW_BINARY || path.join(sourceDir, 'build/bin/mimlow');
  if (!fs.existsSync(mimlow)) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-heard-'));
  fs.writeFileSync(path.join(dir, 'horn.script'), `1 touch ${kHorn[0]} ${kHorn[1]}\n4 quit\n`);
  execFileSync(mimlow, ['--headless', '--script', 'horn.script', '--speaker', 'speaker.wav', '--trace', 'trace.txt'], { cwd: dir });
  const played = fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8').match(/^(\S+) call Player::Play\(\) = 0$/m);
  const wav = fs.readFileSync(path.join(dir, 'speaker.wav'));
  const data = wav.indexOf('data', 12, 'latin1') + 8;
  for (let at = data; at + 1 < wav.length; at += 2) {
    if (wav.readInt16LE(at) !== 0) return (((at - data) / 2) / kRate - Number(played[1])) * 1000;
  }
  return null;
}

// An offset of the row, said and held to its bounds.
function note(name, offset, low, high) {
  console.log(`# ${name}: ${offset.toFixed(1)} ms (bound ${low} to ${high} ms)`);
  assert.ok(offset >= low && offset <= high, `${name}: ${offset.toFixed(1)} ms, outside ${low} to ${high} ms`);
}

describe('timed by what is heard, in Chromium', () => {
  let server;
  let browser;
  let page;
  let log;
  let lead;
  let heard; // what the speaker played, and when each sample was heard
  let captured; // the microphone's seconds, and when each sample was taken

  // The page's recordings as they stand.
  async function look() {
    const got = await page.evaluate(() => ({
      blocks: MimlowPage.heard.map((block) => Array.from(block)),
      blockFrame: MimlowPage.heardFrames,
      blockAt: MimlowPage.heardAt,
      seconds: MimlowPage.captured.map((second) => Array.from(second)),
      secondAt: MimlowPage.capturedAt,
      latency: MimlowPage.engineLatency(),
    }));
    const samples = got.blocks.flat();
    const blockOf = new Int32Array(samples.length);
    const starts = [];
    let start = 0;
    got.blocks.forEach((block, b) => {
      starts.push(start);
      blockOf.fill(b, start, start + block.length);
      start += block.length;
    });
    // A block the engine could not place (just after the context resumed)
    // is placed by the next one it could, the frames running on.
    const blockAt = [...got.blockAt];
    for (let b = blockAt.length - 2; b >= 0; --b) {
      if (Number.isNaN(blockAt[b])) blockAt[b] = blockAt[b + 1] - ((got.blockFrame[b + 1] - got.blockFrame[b]) * 1000) / kRate;
    }
    heard = {
      samples,
      at: (i) => {
        const b = i < samples.length ? blockOf[i] : got.blocks.length - 1;
        return blockAt[b] + ((i - starts[b]) * 1000) / kRate;
      },
    };
    // When the microphone's worklet took sample j of second s: the
    // engine's latency before it would be heard if played at once.
    captured = { seconds: got.seconds, at: (s, j) => got.secondAt[s] - got.latency + (j * 1000) / 32000 };
  }

  // Waits until the microphone's file has played `seconds`, counted from
  // where its first speech was taken. Looked for in the page, whose thread
  // a look at all it recorded would hold up.
  let origin = null;
  async function untilFileAt(seconds) {
    while (origin === null) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      origin = await page.evaluate((lead) => {
        for (let s = 0; s < MimlowPage.captured.length; ++s) {
          const j = MimlowPage.captured[s].findIndex((b) => Math.abs(b - 128) > 48);
          if (j >= 0) return MimlowPage.capturedAt[s] - MimlowPage.engineLatency() + j / 32 - lead;
        }
        return null;
      }, kSpeech[0][0] * 1000);
    }
    const wait = origin + seconds * 1000 - (await now());
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  }

  const now = () => page.evaluate(() => performance.now());
  const loggedAt = async (pattern, from) => {
    const found = (await page.evaluate(() => MimlowPage.logged)).find(([at, line]) => at >= from && pattern.test(line));
    assert.ok(found, `no line matching ${pattern}`);
    return found[0];
  };
  // The first sample other than zero heard from `from` (ms) on.
  const firstSoundFrom = (from) => heard.samples.findIndex((s, i) => s !== 0 && heard.at(i) >= from);
  // A replay: from the first of `seconds` played whole, the whole
  // utterance, each second as the microphone gave it but where the gate
  // silenced it.
  const replayOf = (seconds, first) => {
    const found = findReplay(heard.samples, captured.seconds.slice(first));
    assert.ok(found.at >= 0, 'no second of the utterance was played whole');
    return { at: found.at, second: first + found.from, count: found.count };
  };

  before(async () => {
    lead = hornLeadMs();
    server = await serveSite();
    browser = await launchBrowser(microphoneWav(110));
    page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    log = new ConsoleLog(page);
    await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
    await log.waitFor(/first frame at/);
    await page.click('#start');
    await page.waitForFunction(() => MimlowPage.started?.microphone, { timeout: 10000 });
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  let touched; // the first horn, over the first speech: the page's first sound
  let hornFirst; // the first horn's first sample other than zero
  test('the microphone\'s gate begins as the horn\'s first sound is heard, the speech before it kept; the replay is whole and its last chunk ends before its last sample is heard', async () => {
    await untilFileAt(2.3);
    touched = await now();
    await tapScreen(page, ...kHorn);
    const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/);
    const replay = await log.waitFor(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/, stopped);
    const ended = await log.waitFor(/ INFO .*StopPlayBack$/, replay, 40000);
    const chunks = log.lines.slice(replay, ended).filter((line) => /event IAudioOutEventListener::OnAudioOutBufferEndReached/.test(line)).length;
    await new Promise((resolve) => setTimeout(resolve, 500));
    await look();
    const { at, second } = replayOf(captured.seconds, 0);
    // Gap-free, and each sample as it was taken or silenced.
    for (let k = 0; k < chunks; ++k) {
      const given = captured.seconds[second + k].map((b) => (b - 128) * 256);
      const played = heard.samples.slice(at + k * 32000, at + (k + 1) * 32000);
      const wrong = played.findIndex((s, i) => s !== given[i] && s !== 0);
      assert.equal(wrong, -1, `replayed second ${k} differs from the microphone's at sample ${wrong}`);
    }
    const horn = heard.samples.findIndex((s) => s !== 0);
    hornFirst = horn;
    assert.ok(horn >= 0 && horn < at && heard.at(horn) >= touched, 'the horn was not heard before the replay');
    let gate = at;
    while (heard.samples[gate] === 0) ++gate;
    while (gate < at + chunks * 32000 && heard.samples.slice(gate, gate + 32).some((s) => s !== 0)) ++gate;
    assert.ok(gate < at + chunks * 32000, 'the gate silenced nothing');
    const gatedAt = captured.at(second + Math.floor((gate - at) / 32000), (gate - at) % 32000);
    note('gate start after the horn\'s first sound heard', gatedAt - heard.at(horn), -25, 25);
    // Gap-free, the end of a chunk comes while the output still has enough
    // to play for the next one to come: the last one too, which cannot be
    // told from the others. That is the engine's latency, a report (1280
    // samples) and the loop's answer (a tenth of a second) before its last
    // sample is heard, reckoned from what is heard: from what the worklet
    // rendered it would come the latency earlier still.
    const endedAt = await loggedAt(/ INFO .*StopPlayBack$/, touched);
    note('last chunk end after the last replayed sample heard', endedAt - (heard.at(at + chunks * 32000 - 1) + 1000 / kRate), -175, -90);
  });

  test('a clip\'s first sound is heard as its first picture is shown', async (t) => {
    if (lead === null) return t.skip('no headless launcher to tell the horn\'s own silence (build it with scripts/build.sh)');
    const pictures = await page.evaluate(() => MimlowPage.pictures);
    const still = pictures.filter(([at]) => at < touched).pop();
    const first = pictures.find(([at, sum]) => at >= touched && sum !== still[1]);
    assert.ok(first, 'the horn showed no picture');
    note('clip\'s first sound heard after its first picture, beyond its own silence', heard.at(hornFirst) - first[0] - lead, -30, 15);
  });

  test('the gate ends a quarter of a second after the horn\'s last sound is heard', async () => {
    await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, log.find(/StopPlayBack$/));
    await untilFileAt(11.2);
    const from = log.lines.length;
    const seconds = await page.evaluate(() => MimlowPage.captured.length);
    const at = await now();
    await tapScreen(page, ...kHorn);
    const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/, from, 20000);
    const replay = await log.waitFor(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/, stopped);
    const ended = await log.waitFor(/ INFO .*StopPlayBack$/, replay, 40000);
    const chunks = log.lines.slice(replay, ended).filter((line) => /event IAudioOutEventListener::OnAudioOutBufferEndReached/.test(line)).length;
    await new Promise((resolve) => setTimeout(resolve, 500));
    await look();
    // The utterance's first second was silenced up to the gate's end; the
    // rest, to the quiet second that ended it, is whole.
    const found = replayOf(captured.seconds, seconds);
    const first = found.second + found.count - chunks;
    assert.equal(first, found.second - 1, 'the utterance\'s first second was not silenced in part');
    const start = found.at - 32000;
    // The horn's last sound: the last before the replay.
    let horn = start - 1;
    while (horn >= 0 && heard.samples[horn] === 0) --horn;
    assert.ok(horn >= firstSoundFrom(at), 'the horn was not heard before the replay');
    let open = start;
    while (open < found.at && heard.samples[open] === 0) ++open;
    assert.ok(open > start && open < found.at, 'the utterance\'s first second was not silenced in part');
    note('gate end after the horn\'s last sound heard and a quarter of a second', captured.at(first, open - start) - (heard.at(horn) + 1000 / kRate + 250), -20, 30);
  });

  test('the audio runs on from the microphone to the replay\'s speaker', async () => {
    // With nothing playing before it, the speaker opens just after the
    // microphone closes: an engine whose audio rested and resumed then may
    // hold its output and render it at once, faster than the speaker is
    // refilled.
    const from = log.lines.length;
    const fromAt = await now();
    await untilFileAt(kSpeech[2][0]);
    const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/, from, 20000);
    const ended = await log.waitFor(/ INFO .*StopPlayBack$/, stopped, 40000);
    await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, ended);
    const listenedUntil = await loggedAt(/ INFO .*StopRecording, 0$/, fromAt);
    const replayed = await loggedAt(/ INFO .*StopPlayBack$/, listenedUntil);
    const rested = (await page.evaluate(() => MimlowPage.soundStates)).find(([t, state]) => t >= listenedUntil && t <= replayed && state !== 'running');
    assert.equal(rested, undefined, 'the audio rested between the microphone and the replay');
  });

  test('hidden, the speaker is silent as the page hides', async () => {
    await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, log.lines.findLastIndex((line) => /StopPlayBack$/.test(line)));
    const at = await now();
    await tapScreen(page, ...kHorn);
    await page.waitForFunction((from) => MimlowPage.heard.length > 0 && MimlowPage.heardAt.some((t, b) => t >= from && MimlowPage.heard[b].some((s) => s !== 0)), {}, at);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await page.bringToFront();
    await other.close();
    await page.waitForFunction(() => !document.hidden && MimlowPage.soundState() === 'running');
    await new Promise((resolve) => setTimeout(resolve, 500));
    await look();
    const hidden = (await page.evaluate(() => MimlowPage.shown)).find(([t, state]) => t >= at && state === 'hidden')[0];
    // Nothing sounds after the horn was cut, nor once the page is back.
    const horn = firstSoundFrom(at);
    let last = heard.samples.length - 1;
    while (last > horn && heard.samples[last] === 0) --last;
    // What the worklet had played before the event is still heard for the
    // engine's latency: the speaker stops playing at once.
    const latency = await page.evaluate(() => MimlowPage.engineLatency());
    note('the speaker\'s last sound heard after the page hid, less the engine\'s latency', heard.at(last) + 1000 / kRate - hidden - latency, -100, 20);
  });
});

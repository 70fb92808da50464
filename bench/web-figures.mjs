// Figures of the web edition in headless Chromium: the time from navigation
// to the first frame, and the CPU time of the browser's processes while the
// page sits idle, beside a page that shows only a still picture and beside
// Mimlow's own page with the program left out; listening, beside a bare
// microphone feeding an audio worklet.
//   node bench/web-figures.mjs [runs] [idle-seconds]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { ConsoleLog, launchBrowser, serveSite, silentWav, siteDir } from '../web/tests/support.mjs';

const runs = Number(process.argv[2] || 5);
const idleSeconds = Number(process.argv[3] || 30);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// CPU seconds used so far by every thread of a process and its descendants
// (the scheduler's own count, finer than the clock ticks of /proc/PID/stat).
function treeCpuSeconds(pid) {
  let total = 0;
  const visit = (p) => {
    try {
      for (const thread of fs.readdirSync(`/proc/${p}/task`)) {
        total += Number(fs.readFileSync(`/proc/${p}/task/${thread}/schedstat`, 'utf8').split(' ')[0]) / 1e9;
      }
      const children = fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').trim();
      for (const child of children ? children.split(' ') : []) visit(child);
    } catch {
      // a process or thread that ended meanwhile
    }
  };
  visit(pid);
  return total;
}

const server = await serveSite();
// The fake microphone hears nothing at all.
const silence = silentWav(60);
try {
  const firstFrames = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await launchBrowser(silence);
    const page = await browser.newPage();
    const log = new ConsoleLog(page);
    await page.goto(`${server.url}?test`, { waitUntil: 'load' });
    const line = log.lines[await log.waitFor(/^first frame at \d+ ms$/)];
    firstFrames.push(Number(line.match(/\d+/)[0]));
    await browser.close();
  }

  // CPU per second of wall time over `seconds`, once `settle` has resolved
  // and a second more has passed.
  // Every page is a document the browser navigates to, from the same
  // server, with its requests seen by `serve` (which may answer one itself
  // and says so), so that no side skips work that loading a page costs.
  async function cpu(url, { serve = () => false, prepare = async () => {}, settle = async () => {}, seconds = 7 } = {}) {
    const browser = await launchBrowser(silence);
    const page = await browser.newPage();
    const log = new ConsoleLog(page);
    await page.setViewport({ width: 800, height: 480 });
    await page.setRequestInterception(true);
    page.on('request', (request) => serve(request) || request.continue());
    await page.goto(url, { waitUntil: 'load' });
    await prepare(page);
    await settle(page, log);
    await sleep(1000);
    const before = treeCpuSeconds(browser.process().pid);
    await sleep(seconds * 1000);
    const used = treeCpuSeconds(browser.process().pid) - before;
    await browser.close();
    return (used / seconds) * 1000;
  }
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const tap = (page) => page.click('#start');
  // Mimlow plays an idle clip ten seconds after the last thing that
  // happened. Idle is measured between two of them, once the page's start
  // (compiling, first collections of garbage) is over.
  const afterTheFirstIdleClip = (page, log) => log.waitFor(/ INFO .* > OnPlayerEndOfClip\(\)$/, 0, 20000);
  // The same screen as a plain picture, a page of its own on the same
  // server. (Written into a page already loaded instead, it costs the
  // browser about 0.1 ms/s less than any page it navigates to.)
  const stillPictureUrl = `${server.url}still-picture.html`;
  const stillPicture = (request) =>
    request.url() === stillPictureUrl &&
    (request.respond({
      contentType: 'text/html; charset=utf-8',
      // as the site's server sends every page
      headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp', 'Cache-Control': 'no-cache' },
      body: '<!doctype html><body style="margin:0;background:#000"><img src="icons/mimlow-512.png" style="width:800px;height:480px"></body>',
    }),
    true);
  // Mimlow's page as it is, but for the program, which never loads.
  const withoutTheProgram = (request) => request.url().endsWith('/mimlow.js') && (request.abort(), true);
  // The browser's own cost of listening: a microphone into an audio worklet.
  const bareMicrophone = async (page) =>
    page.evaluate(async () => {
      const context = new AudioContext({ sampleRate: 48000 });
      await context.audioWorklet.addModule('audio-worklet.js');
      const stream = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
      context.createMediaStreamSource(stream).connect(new AudioWorkletNode(context, 'mimlow-microphone', { numberOfOutputs: 0 }));
      await context.resume();
    });
  // Side by side, one after the other in turn, so that a change in the
  // machine's load falls on both.
  const pairs = [
    ['Mimlow before the tap (no sound yet)', `${server.url}?bench`, { settle: afterTheFirstIdleClip }, 'a still picture', stillPictureUrl, { serve: stillPicture, settle: () => sleep(12000) }],
    ['Mimlow before the tap (no sound yet)', `${server.url}?bench`, { settle: afterTheFirstIdleClip }, 'its page without the program', `${server.url}?bench`, { serve: withoutTheProgram, settle: () => sleep(12000) }],
    ['Mimlow listening to silence', `${server.url}?bench`, { prepare: tap, settle: afterTheFirstIdleClip }, 'a bare microphone into an audio worklet', stillPictureUrl, { serve: stillPicture, prepare: bareMicrophone, settle: () => sleep(12000) }],
  ];
  const idle = [];
  const rounds = 3;
  for (const [name, url, options, otherName, otherUrl, otherOptions] of pairs) {
    const ours = [];
    const theirs = [];
    for (let i = 0; i < rounds; ++i) {
      ours.push(await cpu(url, options));
      theirs.push(await cpu(otherUrl, otherOptions));
    }
    idle.push([name, median(ours), otherName, median(theirs)]);
  }
  const long = await cpu(`${server.url}?bench`, { prepare: tap, seconds: idleSeconds });

  const files = fs.readdirSync(siteDir, { recursive: true }).map((f) => path.join(siteDir, f)).filter((f) => fs.statSync(f).isFile());
  const whole = files.reduce((sum, f) => sum + fs.statSync(f).size, 0);
  const gzipped = files.reduce((sum, f) => sum + execFileSync('gzip', ['-9c', f], { maxBuffer: 1 << 28 }).length, 0);

  console.log(`site: ${(whole / 1e6).toFixed(2)} MB in ${files.length} files, ${(gzipped / 1e6).toFixed(2)} MB with gzip -9`);
  console.log(`navigation to first frame: median ${median(firstFrames)} ms of ${runs} fresh browsers (${firstFrames.join(', ')})`);
  console.log(`CPU of all the browser's processes, median of ${rounds} fresh browsers each, between idle clips:`);
  for (const [name, ours, otherName, theirs] of idle) {
    console.log(`  ${name}: ${ours.toFixed(1)} ms/s; ${otherName}: ${theirs.toFixed(1)} ms/s; ratio ${(ours / theirs).toFixed(2)}`);
  }
  console.log(`  Mimlow listening to silence for ${idleSeconds} s from the tap, idle clips included: ${long.toFixed(1)} ms/s`);
} finally {
  server.stop();
}

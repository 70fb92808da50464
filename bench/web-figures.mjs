// Figures of the web edition in headless Chromium: the time from navigation
// to the first frame, and the CPU time of the browser's processes while the
// page sits idle, beside a page that shows only a still picture; listening,
// beside a bare microphone feeding an audio worklet.
//   node bench/web-figures.mjs [runs] [idle-seconds] [rounds]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { ConsoleLog, launchBrowser, serveSite, silentWav, siteDir } from '../web/tests/support.mjs';

const runs = Number(process.argv[2] || 5);
const idleSeconds = Number(process.argv[3] || 30);
// Fresh browsers for each side of each idle figure.
const rounds = Number(process.argv[4] || 3);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// CPU seconds used so far by every thread of a process and its descendants
// (the scheduler's own count, finer than the clock ticks of /proc/PID/stat).
// A thread or process that ends meanwhile is left out alone, not with the
// rest of its process or its children.
function treeCpuSeconds(pid) {
  const read = (file) => {
    try {
      return fs.readFileSync(file, 'utf8');
    } catch {
      return '';
    }
  };
  let total = 0;
  const visit = (p) => {
    let threads = [];
    try {
      threads = fs.readdirSync(`/proc/${p}/task`);
    } catch {
      return;
    }
    for (const thread of threads) total += Number(read(`/proc/${p}/task/${thread}/schedstat`).split(' ')[0] || 0) / 1e9;
    for (const thread of threads) {
      for (const child of read(`/proc/${p}/task/${thread}/children`).split(' ').filter(Boolean)) visit(child);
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

  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // Every page is a document the browser navigates to, from the same
  // server, with its requests seen by `serve` (which may answer one itself
  // and says so), so that no side skips work that loading a page costs.
  // `windows` gives where each measured window starts, in seconds after
  // the page loaded: a number, or a function of the page's log that waits
  // for the moment. Gives the CPU per second of wall time over all the
  // windows, and where they started.
  async function cpu(url, { serve = () => false, prepare = async () => {}, windows, seconds = 7 }) {
    const browser = await launchBrowser(silence);
    const page = await browser.newPage();
    const log = new ConsoleLog(page);
    await page.setViewport({ width: 800, height: 480 });
    await page.setRequestInterception(true);
    page.on('request', (request) => serve(request) || request.continue());
    await page.goto(url, { waitUntil: 'load' });
    const loaded = Date.now();
    await prepare(page);
    let used = 0;
    const starts = [];
    for (const start of windows) {
      if (typeof start === 'number') await sleep(loaded + start * 1000 - Date.now());
      else await start(log);
      starts.push((Date.now() - loaded) / 1000);
      const before = treeCpuSeconds(browser.process().pid);
      await sleep(seconds * 1000);
      used += treeCpuSeconds(browser.process().pid) - before;
    }
    await browser.close();
    return { msPerSecond: (used / (seconds * windows.length)) * 1000, starts };
  }
  const tap = (page) => page.click('#start');
  // Mimlow plays an idle clip ten seconds after the last thing that
  // happened. Idle is measured between them, from a second after the
  // third one ends, when the browser's own work after a start is over (it
  // takes 15-20 ms/s for some seconds about half a minute after a launch,
  // whatever the page). The other page is measured at the same times after
  // it loaded.
  const afterIdleClip = (clip) => async (log) => {
    let from = 0;
    for (let ended = 0; ended < clip; ++ended) from = 1 + (await log.waitFor(/ INFO .* > OnPlayerEndOfClip\(\)$/, from, 30000));
    await sleep(1000);
  };
  const betweenIdleClips = [3, 4, 5].map(afterIdleClip);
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
    ['Mimlow before the tap (no sound yet)', `${server.url}?bench`, {}, 'a still picture', stillPictureUrl, { serve: stillPicture }],
    ['Mimlow listening to silence', `${server.url}?bench`, { prepare: tap }, 'a bare microphone into an audio worklet', stillPictureUrl, { serve: stillPicture, prepare: bareMicrophone }],
  ];
  const idle = [];
  for (const [name, url, options, otherName, otherUrl, otherOptions] of pairs) {
    const ours = [];
    const theirs = [];
    for (let i = 0; i < rounds; ++i) {
      const mimlow = await cpu(url, { ...options, windows: betweenIdleClips });
      ours.push(mimlow.msPerSecond);
      theirs.push((await cpu(otherUrl, { ...otherOptions, windows: mimlow.starts })).msPerSecond);
    }
    idle.push([name, ours, otherName, theirs]);
  }
  const long = (await cpu(`${server.url}?bench`, { prepare: tap, windows: [0], seconds: idleSeconds })).msPerSecond;

  // The site's own files, not the compressed copies served beside them.
  const files = fs.readdirSync(siteDir, { recursive: true }).map((f) => path.join(siteDir, f)).filter((f) => fs.statSync(f).isFile() && !/\.(br|gz)$/.test(f));
  const whole = files.reduce((sum, f) => sum + fs.statSync(f).size, 0);
  const gzipped = files.reduce((sum, f) => sum + execFileSync('gzip', ['-9c', f], { maxBuffer: 1 << 28 }).length, 0);

  console.log(`site: ${(whole / 1e6).toFixed(2)} MB in ${files.length} files, ${(gzipped / 1e6).toFixed(2)} MB with gzip -9`);
  console.log(`navigation to first frame: median ${median(firstFrames)} ms of ${runs} fresh browsers (${firstFrames.join(', ')})`);
  console.log(`CPU of all the browser's processes between idle clips (${betweenIdleClips.length} windows of 7 s each run), median of ${rounds} fresh browsers each:`);
  const listed = (values) => values.map((v) => v.toFixed(2)).join(', ');
  for (const [name, ours, otherName, theirs] of idle) {
    console.log(`  ${name}: ${median(ours).toFixed(2)} ms/s (${listed(ours)}); ${otherName}: ${median(theirs).toFixed(2)} ms/s (${listed(theirs)}); ratio ${(median(ours) / median(theirs)).toFixed(2)}`);
  }
  console.log(`  Mimlow listening to silence for ${idleSeconds} s from the tap, idle clips included: ${long.toFixed(1)} ms/s`);
} finally {
  server.stop();
}

// Figures of the web edition in headless Chromium: the time from navigation
// to the first frame, and the CPU time of the browser's processes while the
// page sits idle, beside a page that shows only the still picture.
//   node bench/web-figures.mjs [runs] [idle-seconds]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { ConsoleLog, launchBrowser, serveSite, silentWav, siteDir } from '../web/tests/support.mjs';

const runs = Number(process.argv[2] || 5);
const idleSeconds = Number(process.argv[3] || 30);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// CPU seconds used so far by a process and all its descendants.
function treeCpuSeconds(pid) {
  const tick = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  let total = 0;
  const visit = (p) => {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / tick;
      const children = fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').trim();
      for (const child of children ? children.split(' ') : []) visit(child);
    } catch {
      // a process that ended meanwhile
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

  // CPU per second of wall time over `seconds`, `after` seconds past the
  // page's load and `prepare`.
  async function cpu(url, { prepare = async () => {}, after = 2, seconds = 7 } = {}) {
    const browser = await launchBrowser(silence);
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 480 });
    await page.goto(url, { waitUntil: 'load' });
    await prepare(page);
    await new Promise((r) => setTimeout(r, after * 1000));
    const before = treeCpuSeconds(browser.process().pid);
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const used = treeCpuSeconds(browser.process().pid) - before;
    await browser.close();
    return `${((used / seconds) * 1000).toFixed(1)} ms/s`;
  }
  const tap = (page) => page.click('#start');
  // The browser's own cost of listening: a microphone into an audio worklet.
  const bareMicrophone = async (page) =>
    page.evaluate(async () => {
      const context = new AudioContext({ sampleRate: 48000 });
      await context.audioWorklet.addModule('audio-worklet.js');
      const stream = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
      context.createMediaStreamSource(stream).connect(new AudioWorkletNode(context, 'mimlow-microphone', { numberOfOutputs: 0 }));
      await context.resume();
    });
  const stillPage = `data:text/html,<body style="margin:0;background:%23000"><img src="${server.url}icons/mimlow-512.png" style="width:800px;height:480px"></body>`;
  const idle = {
    'a still picture': await cpu(stillPage),
    'Mimlow before the tap (no sound yet)': await cpu(`${server.url}?bench`),
    'a bare microphone into an audio worklet': await cpu(`${server.url}manifest.webmanifest`, { prepare: bareMicrophone }),
    'Mimlow listening to silence': await cpu(`${server.url}?bench`, { prepare: tap, after: 1 }),
    [`Mimlow listening to silence for ${idleSeconds} s, idle clips included`]: await cpu(`${server.url}?bench`, { prepare: tap, after: 1, seconds: idleSeconds }),
  };

  const files = fs.readdirSync(siteDir, { recursive: true }).map((f) => path.join(siteDir, f)).filter((f) => fs.statSync(f).isFile());
  const whole = files.reduce((sum, f) => sum + fs.statSync(f).size, 0);
  const gzipped = files.reduce((sum, f) => sum + execFileSync('gzip', ['-9c', f], { maxBuffer: 1 << 28 }).length, 0);

  console.log(`site: ${(whole / 1e6).toFixed(2)} MB in ${files.length} files, ${(gzipped / 1e6).toFixed(2)} MB with gzip -9`);
  console.log(`navigation to first frame: median ${median(firstFrames)} ms of ${runs} fresh browsers (${firstFrames.join(', ')})`);
  console.log('CPU of all the browser\'s processes:');
  for (const [what, figure] of Object.entries(idle)) console.log(`  ${what}: ${figure}`);
} finally {
  server.stop();
}

// What the browser tests share: the served site, a headless Chromium with a
// fake microphone, and the page's console read as Mimlow's log.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.MIMLOW_WEB_SITE || path.join(sourceDir, 'build-web/site');

// The site's size as sent: whole, and as its gzip and Brotli copies (a
// file without one is sent whole).
export function siteSizes(site = siteDir) {
  const sizes = { whole: 0, gzip: 0, brotli: 0, files: 0 };
  for (const file of fs.readdirSync(site, { recursive: true })) {
    const full = path.join(site, file);
    if (!fs.statSync(full).isFile() || /\.(br|gz)$/.test(file)) continue;
    const size = fs.statSync(full).size;
    const copy = (suffix) => (fs.existsSync(full + suffix) ? fs.statSync(full + suffix).size : size);
    sizes.files += 1;
    sizes.whole += size;
    sizes.gzip += copy('.gz');
    sizes.brotli += copy('.br');
  }
  return sizes;
}

// Serves a site (the built one unless told) with the project's own server;
// resolves to its address.
export function serveSite({ site = siteDir, address } = {}) {
  const options = address ? ['--address', address] : [];
  const server = spawn('bash', [path.join(sourceDir, 'scripts/serve-web.sh'), ...options, '0', site], {
    stdio: ['ignore', 'pipe', 'inherit'],
    detached: true,
  });
  return new Promise((resolve, reject) => {
    let output = '';
    // The server's output is read to its end, so that it never writes into a closed pipe.
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/http:\/\/(\S+):(\d+)\//);
      // The server listens on the IPv4 loopback by default, which "localhost"
      // may not be tried on first.
      const host = match && match[1] === 'localhost' ? '127.0.0.1' : match && match[1];
      if (match) {
        resolve({
          url: `http://${host}:${match[2]}/`,
          port: Number(match[2]),
          stop: () => server.exitCode === null && process.kill(-server.pid, 'SIGTERM'),
        });
      }
    });
    server.on('exit', (code, signal) => reject(new Error(`the site server ended (${signal || code}): ${output}`)));
  });
}

// A 16-bit PCM WAV file with `seconds` of silence after its sound, so that
// the fake microphone, which plays its file in a loop, says it only once
// in a test's time; and `leadingSeconds` of it before, as a microphone gives
// that is not live yet.
export function paddedWav(file, seconds, leadingSeconds = 0) {
  const wav = fs.readFileSync(file);
  if (wav.toString('latin1', 0, 4) !== 'RIFF' || wav.toString('latin1', 36, 40) !== 'data') {
    throw new Error(`${file}: not a plain PCM WAV file`);
  }
  const rate = wav.readUInt32LE(24);
  const blockAlign = wav.readUInt16LE(32);
  const data = wav.subarray(44, 44 + wav.readUInt32LE(40));
  const padded = Buffer.concat([wav.subarray(0, 44), Buffer.alloc(rate * blockAlign * leadingSeconds), data, Buffer.alloc(rate * blockAlign * seconds)]);
  padded.writeUInt32LE(padded.length - 8, 4);
  padded.writeUInt32LE(padded.length - 44, 40);
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-web-')), 'microphone.wav');
  fs.writeFileSync(out, padded);
  return out;
}

// A 16-bit mono PCM WAV file of `count` samples at `rate`, sample i being
// `sampleAt(i)`; returns its path.
export function writeWav(name, rate, count, sampleAt) {
  const wav = Buffer.alloc(44 + count * 2);
  wav.write('RIFF', 0, 'latin1');
  wav.writeUInt32LE(wav.length - 8, 4);
  wav.write('WAVEfmt ', 8, 'latin1');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20); // PCM
  wav.writeUInt16LE(1, 22); // mono
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36, 'latin1');
  wav.writeUInt32LE(wav.length - 44, 40);
  for (let i = 0; i < count; ++i) wav.writeInt16LE(sampleAt(i), 44 + i * 2);
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-web-')), name);
  fs.writeFileSync(out, wav);
  return out;
}

// A WAV file of silence, for a microphone that hears nothing.
export function silentWav(seconds) {
  return writeWav('silence.wav', 16000, 16000 * seconds, () => 0);
}

// A plain static server, as most hosts of static sites are: no headers of
// its own. Resolves to its address.
export function servePlainly(site = siteDir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, '0'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return new Promise((resolve, reject) => {
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/port (\d+)/);
      if (match) resolve({ url: `http://127.0.0.1:${match[1]}/`, stop: () => server.exitCode === null && server.kill('SIGTERM') });
    });
    server.on('exit', (code, signal) => reject(new Error(`the plain server ended (${signal || code}): ${output}`)));
  });
}

// Runs one of the project's with-*.sh scripts around a command that waits
// for its input to end; resolves to the environment the script gave the
// command, and a way to end it.
function aroundScript(script) {
  const child = spawn('bash', [path.join(sourceDir, 'scripts', script), 'bash', '-c', 'env -0; printf "\\0ready\\0"; cat >/dev/null'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (!output.includes('\0ready\0')) return;
      const env = Object.fromEntries(
        output
          .split('\0')
          .filter((entry) => entry.includes('='))
          .map((entry) => [entry.slice(0, entry.indexOf('=')), entry.slice(entry.indexOf('=') + 1)]),
      );
      resolve({
        env,
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.on('exit', done);
          child.stdin.end();
        }),
      });
    });
    child.on('exit', (code) => reject(new Error(`${script} ended (${code}) before it was ready`)));
  });
}

// A WAV file of a room's faint noise, a step or two of 16-bit either way:
// what a live microphone hears in a quiet room, never exact zeros, and
// silence still to the program's 8-bit samples.
export function roomNoiseWav(seconds) {
  const wav = fs.readFileSync(silentWav(seconds));
  for (let at = 44; at + 1 < wav.length; at += 2) wav.writeInt16LE(Math.floor(Math.random() * 5) - 2, at);
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-web-')), 'room.wav');
  fs.writeFileSync(out, wav);
  return out;
}

// A private sound server of its own (scripts/with-pulse.sh), with a
// microphone that hears what is played into its feed over a quiet room's
// noise (a null sink's monitor alone gives exact zeros, as a microphone
// that is not live yet does). Resolves to the environment that reaches it,
// a way to say a WAV file into the microphone, and a way to stop it.
export async function startSoundServer() {
  const server = await aroundScript('with-pulse.sh');
  const { env } = server;
  const play = (wav) => spawn('paplay', [`--device=${env.MIMLOW_PULSE_MIC_FEED}`, wav], { env, stdio: 'ignore' });
  const roomWav = roomNoiseWav(10);
  let room = null;
  const keepRoom = () => {
    room = play(roomWav);
    // Played to its end, it starts again; a player that fails is not retried.
    room.on('exit', (code) => room && code === 0 && keepRoom());
  };
  keepRoom();
  return {
    ...server,
    say: (wav) => new Promise((done, fail) => {
      const player = play(wav);
      player.on('exit', (code) => (code === 0 ? done() : fail(new Error(`paplay ended with ${code}`))));
    }),
    stop: () => {
      const last = room;
      room = null;
      last.kill('SIGTERM');
      return server.stop();
    },
  };
}

// A virtual X display of its own (scripts/with-xvfb.sh), for a browser that
// needs one; resolves to its environment and a way to stop it.
export function startDisplay() {
  return aroundScript('with-xvfb.sh');
}

// With `refuseMicrophone` the browser says no when the page asks for it;
// `args` are more of Chromium's switches.
export async function launchBrowser(microphoneWav, { refuseMicrophone = false, args: more = [] } = {}) {
  const args = [
    ...more,
    refuseMicrophone ? '--deny-permission-prompts' : '--use-fake-ui-for-media-stream',
    '--use-fake-device-for-media-stream',
    `--use-file-for-fake-audio-capture=${microphoneWav}`,
    '--autoplay-policy=no-user-gesture-required',
    '--mute-audio',
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// The page's console as Mimlow's log: every message kept, in order, with a
// way to wait for the next one that matches.
export class ConsoleLog {
  constructor(page) {
    this.lines = [];
    this.waiters = [];
    page.on('console', (message) => this.add(message.text()));
    page.on('pageerror', (error) => this.add(`page error: ${error.message}`));
  }

  add(line) {
    this.lines.push(line);
    if (process.env.MIMLOW_WEB_VERBOSE) console.log(line);
    for (const waiter of [...this.waiters]) waiter();
  }

  // The index of the first line from `from` on that matches `pattern`.
  find(pattern, from = 0) {
    for (let i = from; i < this.lines.length; ++i) if (pattern.test(this.lines[i])) return i;
    return -1;
  }

  async waitFor(pattern, from = 0, timeoutMs = 30000) {
    let found = this.find(pattern, from);
    if (found >= 0) return found;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== check);
        reject(new Error(`no console line matching ${pattern} after line ${from} within ${timeoutMs} ms; the log:\n${this.lines.slice(from).join('\n')}`));
      }, timeoutMs);
      const check = () => {
        found = this.find(pattern, from);
        if (found < 0) return;
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== check);
        resolve(found);
      };
      this.waiters.push(check);
    });
  }
}

// A tap on the canvas at a point of the 400 x 240 screen.
export async function tapScreen(page, x, y) {
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / 400, box.y + ((y + 0.5) * box.height) / 240, { delay: 100 });
}

// Where the replay of what the microphone gave lies in what the speaker
// played: the first captured second (8-bit, as the program takes them)
// found sample for sample in `heard` (16-bit), and how many samples of the
// seconds from it on follow it there unbroken.
export function findReplay(heard, captured) {
  const seconds = captured.map((second) => Array.from(second, (b) => (b - 128) * 256));
  const matchesAt = (second, at) => at >= 0 && at + second.length <= heard.length && second.every((s, i) => s === heard[at + i]);
  // Where a second lies in what was heard, found by its first sound.
  const placeOf = (second) => {
    const lead = second.findIndex((s) => s !== 0);
    if (lead < 0) return -1;
    for (let j = heard.indexOf(second[lead], lead); j >= 0; j = heard.indexOf(second[lead], j + 1)) {
      if (matchesAt(second, j - lead)) return j - lead;
    }
    return -1;
  };
  for (let k = 0; k < seconds.length; ++k) {
    const at = placeOf(seconds[k]);
    if (at < 0) continue;
    let matched = 0;
    let count = 0;
    for (let n = k; n < seconds.length && matchesAt(seconds[n], at + matched); ++n, ++count) matched += seconds[n].length;
    return { at, matched, from: k, count };
  }
  return { at: -1, matched: 0, from: 0, count: 0 };
}

// How far `want` is from `have`, sample `b` of the one against sample `a` of
// the other: the RMS of their difference over the RMS of `want`, over
// `length` samples after the first `skip`, at the best alignment within
// `shift` samples either way (tried every `step`).
export function alignedError(have, a, want, b, { length, skip, shift, step = 1 }) {
  let best = Infinity;
  for (let d = -shift; d <= shift; d += step) {
    let error = 0;
    let signal = 0;
    for (let i = skip; i < length; ++i) {
      const w = want[b + i];
      error += ((have[a + i + d] ?? 0) - w) ** 2;
      signal += w * w;
    }
    best = Math.min(best, Math.sqrt(error / signal));
  }
  return best;
}

// The application's records of log lines, without their times (the
// trace's lines are not records).
export function logRecords(lines) {
  return lines.filter((l) => /^\d+\.\d{3} (INFO|EXCEPTION) /.test(l)).map((l) => l.replace(/^\S+ /, ''));
}

// Each clip's records, from its open to its end.
export function clipRecords(records) {
  const found = [];
  for (let at = records.findIndex((r) => / > openVideo\(\)$/.test(r)); at >= 0; ) {
    const end = records.findIndex((r, i) => i > at && / > OnPlayerEndOfClip\(\)$/.test(r));
    if (end < 0) break;
    found.push(records.slice(at, end + 1));
    at = records.findIndex((r, i) => i > end && / > openVideo\(\)$/.test(r));
  }
  return found;
}

// The browser's FFmpeg, built for threads: the web edition decodes a clip on
// a thread of its own while the event thread frees its pictures.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { sourceDir } from './support.mjs';

const prefix = path.join(sourceDir, 'build-web/ffmpeg/prefix');

// Built with emscripten as the site is, and run in Node.js's own threads.
// The wasm goes inside the .js: this emscripten's loader fetches it, and
// Node.js's fetch cannot read a file.
function buildAndRun(program, libraries) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-web-')), 'program.js');
  execFileSync(
    'em++',
    [
      '-O2', '-pthread', '-std=c++20', path.join(sourceDir, 'web/tests/programs', program),
      `-I${prefix}/include`, `-L${prefix}/lib`, ...libraries.map((l) => `-l${l}`),
      '-sPROXY_TO_PTHREAD=1', '-sEXIT_RUNTIME=1', '-sENVIRONMENT=node,worker', '-sSINGLE_FILE=1',
      '-o', out,
    ],
    { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' }, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  return spawnSync(process.execPath, [out], { encoding: 'utf8', timeout: 120000 });
}

test('a buffer pool taken from on one thread and given back on another loses and shares no buffer', () => {
  const run = buildAndRun('buffer-pool-threads.cpp', ['avutil']);
  const said = run.stdout.trim();
  assert.equal(run.status, 0, `${said}\n${run.stderr.split('\n').slice(0, 3).join('\n').slice(0, 500)}`);
  assert.match(said, /^ok: /);
});

// The site's server (scripts/serve-web.sh) on a small site of its own, with
// the copies scripts/compress-site.sh puts beside its files: which copy each
// Accept-Encoding gets, and what the server refuses to send.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import zlib from 'node:zlib';

import { serveSite, sourceDir } from './support.mjs';

// A raw request: the path goes out as written, not as a URL would tidy it.
function request(port, target, { host = '127.0.0.1', headers = {}, method = 'GET' } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host, port, path: target, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

function decoded({ headers, body }) {
  if (headers['content-encoding'] === 'br') return zlib.brotliDecompressSync(body);
  if (headers['content-encoding'] === 'gzip') return zlib.gunzipSync(body);
  assert.equal(headers['content-encoding'], undefined);
  return body;
}

describe('the site server', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-serve-'));
  const site = path.join(root, 'site');
  // Text that compresses, so that every copy differs from the file.
  const script = Buffer.from('console.log("moo");\n'.repeat(200));
  let server;

  before(async () => {
    fs.mkdirSync(path.join(site, 'icons'), { recursive: true });
    fs.mkdirSync(path.join(root, 'elsewhere'));
    fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>site</title>\n');
    fs.writeFileSync(path.join(site, 'page.js'), script);
    fs.writeFileSync(path.join(site, 'stale.js'), script);
    fs.writeFileSync(path.join(site, 'icons', 'icon.png'), Buffer.alloc(64, 7));
    fs.writeFileSync(path.join(root, 'secret.txt'), 'outside the site\n');
    fs.writeFileSync(path.join(root, 'elsewhere', 'inside.js'), 'outside too\n');
    fs.symlinkSync('page.js', path.join(site, 'linked.js'));
    fs.symlinkSync('icons', path.join(site, 'linked-icons'));
    fs.symlinkSync(path.join(root, 'elsewhere'), path.join(site, 'outside'));
    execFileSync('bash', [path.join(sourceDir, 'scripts/compress-site.sh'), site]);
    // A file changed after its copies were made: they must not be sent.
    const later = new Date(Date.now() + 5000);
    fs.writeFileSync(path.join(site, 'stale.js'), 'console.log("new");\n');
    fs.utimesSync(path.join(site, 'stale.js'), later, later);
    server = await serveSite({ site });
  });

  after(() => {
    server?.stop();
    fs.rmSync(root, { recursive: true, force: true });
  });

  for (const [acceptEncoding, coding] of [
    [undefined, undefined],
    ['identity', undefined],
    ['br', 'br'],
    ['gzip', 'gzip'],
    ['gzip, deflate, br', 'br'],
    ['br;q=0.5, gzip', 'gzip'],
    ['BR;Q=0.9, gzip;q=0.8', 'br'],
    ['br;q=0, gzip', 'gzip'],
    ['br;q=0, gzip;q=0', undefined],
    ['deflate', undefined],
    ['*', 'br'],
    ['*;q=0.1, br;q=0', 'gzip'],
  ]) {
    test(`Accept-Encoding ${acceptEncoding ?? '(none)'} gets ${coding ?? 'the file itself'}`, async () => {
      const response = await request(server.port, '/page.js', { headers: acceptEncoding ? { 'Accept-Encoding': acceptEncoding } : {} });
      assert.equal(response.status, 200);
      assert.equal(response.headers['content-encoding'], coding);
      assert.equal(response.headers['content-type'], 'text/javascript');
      assert.equal(response.headers.vary, 'Accept-Encoding');
      assert.equal(Number(response.headers['content-length']), response.body.length);
      if (coding) assert.ok(response.body.length < script.length / 4, `${response.body.length} bytes`);
      assert.deepEqual(decoded(response), script);
    });
  }

  test('a copy older than its file is not sent', async () => {
    const response = await request(server.port, '/stale.js', { headers: { 'Accept-Encoding': 'br, gzip' } });
    assert.equal(response.headers['content-encoding'], undefined);
    assert.equal(response.body.toString(), 'console.log("new");\n');
  });

  test('a file asked after is sent again only when it changed, even within the second of its time, and per copy', async () => {
    const file = path.join(site, 'changing.js');
    fs.writeFileSync(file, 'console.log(1);\n');
    const first = await request(server.port, '/changing.js');
    const tag = first.headers.etag;
    assert.ok(tag, 'no ETag');
    const again = await request(server.port, '/changing.js', { headers: { 'If-None-Match': tag } });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    assert.notEqual((await request(server.port, '/page.js', { headers: { 'Accept-Encoding': 'br' } })).headers.etag,
      (await request(server.port, '/page.js', { headers: { 'Accept-Encoding': 'gzip' } })).headers.etag);
    // The same size, a few milliseconds later: Last-Modified alone would not tell.
    const { mtime } = fs.statSync(file);
    fs.writeFileSync(file, 'console.log(2);\n');
    const within = new Date(Math.floor(mtime.getTime() / 1000) * 1000 + 500);
    fs.utimesSync(file, within, within);
    const changed = await request(server.port, '/changing.js', { headers: { 'If-None-Match': tag, 'If-Modified-Since': first.headers['last-modified'] } });
    assert.equal(changed.status, 200);
    assert.equal(changed.body.toString(), 'console.log(2);\n');
  });

  test('the site is served with the isolation headers, its folder address as its index page', async () => {
    const response = await request(server.port, '/', { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(response.status, 200);
    assert.equal(response.headers['content-type'], 'text/html; charset=utf-8');
    assert.equal(response.headers['cross-origin-opener-policy'], 'same-origin');
    assert.equal(response.headers['cross-origin-embedder-policy'], 'require-corp');
    assert.match(decoded(response).toString(), /<title>site<\/title>/);
    const head = await request(server.port, '/page.js', { method: 'HEAD', headers: { 'Accept-Encoding': 'br' } });
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
    assert.equal(Number(head.headers['content-length']), fs.statSync(path.join(site, 'page.js.br')).size);
  });

  for (const [what, target] of [
    ['a folder', '/icons/'],
    ['a folder without its slash', '/icons'],
    ['a file through a link', '/linked.js'],
    ['a folder through a link', '/linked-icons/icon.png'],
    ['a folder outside through a link', '/outside/inside.js'],
    ['a file above the site', '/../secret.txt'],
    ['a file above the site, its dots escaped', '/%2e%2e/secret.txt'],
    ['a file above the site, its slash escaped', '/..%2fsecret.txt'],
    ['a file above the site, through a folder', '/icons/../../secret.txt'],
    ['an absolute path', '//etc/passwd'],
    ['a file that is not there', '/nothing.js'],
    ['a null byte', '/page.js%00.png'],
    ['bytes that are no UTF-8', '/%ff%fe.js'],
  ]) {
    test(`refuses ${what}`, async () => {
      const response = await request(server.port, target, { headers: { 'Accept-Encoding': 'br, gzip' } });
      assert.equal(response.status, 404, `${target}: ${response.body}`);
      assert.doesNotMatch(response.body.toString('latin1'), /outside|moo|icon\.png|root:/);
    });
  }

  test('listens on the loopback address only, unless told another', async () => {
    // 127.0.0.2 is this machine too, but not the address the server took.
    await assert.rejects(request(server.port, '/', { host: '127.0.0.2' }), { code: 'ECONNREFUSED' });
    const everywhere = await serveSite({ site, address: '0.0.0.0' });
    try {
      assert.equal((await request(everywhere.port, '/', { host: '127.0.0.2' })).status, 200);
    } finally {
      everywhere.stop();
    }
  });
});

// A new build copied onto the server while a visitor has the old one: the
// service worker keeps the old build whole until every file of the new one
// has come, and the visitor then gets the new one whole.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ConsoleLog, launchBrowser, serveSite, silentWav, siteDir, sourceDir } from './support.mjs';

// The built site with its page, index page and an icon marked as build
// `name`, and its service worker stamped for them as the build stamps it.
function markedBuild(root, name) {
  const dir = path.join(root, name);
  fs.cpSync(siteDir, dir, { recursive: true, filter: (file) => !/\.(br|gz)$/.test(file) });
  fs.appendFileSync(path.join(dir, 'page.js'), `\nMimlowPage.build = '${name}';\n`);
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', `<head>\n<meta name="build" content="${name}">`));
  // Bytes after a PNG's end are ignored by its readers: the same picture, another file.
  fs.appendFileSync(path.join(dir, 'icons/mimlow-256.png'), `build ${name}`);
  execFileSync('cmake', [`-DSITE=${dir}`, `-DTEMPLATE=${path.join(sourceDir, 'web/site/service-worker.js')}`, '-P', path.join(sourceDir, 'host/web/StampServiceWorker.cmake')]);
  return dir;
}

function copyInto(live, build, files) {
  for (const file of files) fs.cpSync(path.join(build, file), path.join(live, file));
}

// What build the page runs, by each of its parts.
function buildOf(page) {
  return page.evaluate(async () => {
    const icon = await (await fetch('icons/mimlow-256.png')).arrayBuffer();
    const tail = new TextDecoder().decode(new Uint8Array(icon).slice(-7));
    const meta = document.querySelector('meta[name=build]');
    return {
      index: meta ? meta.content : 'A',
      page: MimlowPage.build || 'A',
      icon: /^build /.test(tail) ? tail.slice(6) : 'A',
    };
  });
}

// What the browser does when it looks for a new service worker, waited for
// to its end, whether the new one was taken or not.
function lookForNewBuild(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 50));
    return Boolean(registration.waiting);
  });
}

// The page may itself be asking the server for a new build when the test
// asks, and an update asked for during another resolves before its install
// has begun: a build that is expected is asked for until it is there.
async function waitForNewBuild(page, seconds = 10) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; ) {
    if (await lookForNewBuild(page)) return true;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return false;
}

describe('a new build deployed while a visitor has the old one', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-deploy-'));
  const live = path.join(root, 'live');
  let builds;
  let server;
  let browser;
  let page;
  let log;

  before(async () => {
    builds = { B: markedBuild(root, 'B'), C: markedBuild(root, 'C') };
    fs.cpSync(siteDir, live, { recursive: true });
    server = await serveSite({ site: live });
    browser = await launchBrowser(silentWav(5));
    page = await browser.newPage();
    log = new ConsoleLog(page);
    await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      while (!navigator.serviceWorker.controller) await new Promise((resolve) => setTimeout(resolve, 50));
    });
  });

  after(async () => {
    await browser?.close();
    server?.stop();
    fs.rmSync(root, { recursive: true, force: true });
  });

  test('half copied, it is not taken: the old build is served whole, load after load', async () => {
    copyInto(live, builds.B, ['index.html', 'service-worker.js', 'icons/mimlow-256.png']);
    for (let load = 0; load < 3; ++load) {
      const from = log.lines.length;
      await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
      await log.waitFor(/first frame at/, from);
      assert.equal(await lookForNewBuild(page), false);
      assert.deepEqual(await buildOf(page), { index: 'A', page: 'A', icon: 'A' });
    }
  });

  test('whole, it is offered to a visitor who has started, and one tap loads it', async () => {
    await page.click('#start');
    await log.waitFor(/call AudioIn::/);
    copyInto(live, builds.B, ['page.js']);
    assert.equal(await waitForNewBuild(page), true);
    await page.waitForFunction(() => !document.getElementById('update').hidden);
    assert.match(await page.$eval('#update', (e) => e.textContent), /a new version is ready/i);
    // Nothing changed under the page meanwhile.
    assert.deepEqual(await buildOf(page), { index: 'A', page: 'A', icon: 'A' });
    const from = log.lines.length;
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#update')]);
    await log.waitFor(/first frame at/, from);
    assert.deepEqual(await buildOf(page), { index: 'B', page: 'B', icon: 'B' });
  });

  test('whole, it is what a returning visitor gets at the next load, with no tap', async () => {
    copyInto(live, builds.C, ['index.html', 'service-worker.js', 'icons/mimlow-256.png', 'page.js']);
    await page.goto('about:blank');
    await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
    // The build is taken as soon as it has come, with one reload.
    await page.waitForFunction(() => typeof MimlowPage === 'object' && MimlowPage.build === 'C', { timeout: 20000 });
    assert.deepEqual(await buildOf(page), { index: 'C', page: 'C', icon: 'C' });
    assert.equal(await page.$eval('#update', (e) => e.hidden), true);
  });

  test('every file of the site is in the build, the icons too', () => {
    const worker = fs.readFileSync(path.join(siteDir, 'service-worker.js'), 'utf8');
    const listed = [...worker.matchAll(/^ {2}"([^"]+)": "[0-9a-f]{64}",$/gm)].map((m) => m[1]).sort();
    const files = fs
      .readdirSync(siteDir, { recursive: true })
      .filter((file) => fs.statSync(path.join(siteDir, file)).isFile() && !/\.(br|gz)$/.test(file) && file !== 'service-worker.js')
      .sort();
    assert.deepEqual(listed, files);
    assert.ok(files.includes('icons/mimlow-512.png'));
  });
});

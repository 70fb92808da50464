// The web edition in a real Chromium, headless, with the sample sentence as
// its microphone: the mimic cycle, the touch regions, the page hidden and
// shown, and what the speaker played.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { alignedError, clipRecords, ConsoleLog, findReplay, launchBrowser, logRecords, paddedWav, serveSite, silentWav, sourceDir, tapScreen } from './support.mjs';

describe('the web edition', () => {
  let server;
  let browser;
  let page;
  let log;

  before(async () => {
    server = await serveSite();
    // Long enough a silence that the looping fake microphone says the
    // sentence once in the whole run.
    browser = await launchBrowser(paddedWav(path.join(sourceDir, 'samples/sentence.wav'), 90));
    page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    log = new ConsoleLog(page);
    await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('shows the screen at the largest whole scale, behind the tap-to-start layer', async () => {
    await log.waitFor(/first frame at \d+ ms/);
    const size = await page.$eval('#screen', (c) => [c.clientWidth, c.clientHeight]);
    assert.deepEqual(size, [800, 480]);
    assert.equal(await page.$eval('#start', (e) => e.hidden), false);
  });

  test('repeats what the microphone heard, then listens again', async () => {
    const start = log.lines.length;
    await page.click('#start');
    const stopped = await log.waitFor(/ INFO .*StopRecording, 0$/, start);
    const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/talking\.avi\.3GP", true\)/, stopped);
    const replay = await log.waitFor(/ INFO .*StartPlayBack\(\) .*> Prepared OK$/, opened);
    const ended = await log.waitFor(/ INFO .*StopPlayBack$/, replay, 40000);
    await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, ended);

    // The replay is the utterance's whole seconds, sample for sample, as
    // the speaker played them.
    const { heard, captured } = await page.evaluate(() => ({
      heard: MimlowPage.heard.flatMap((chunk) => Array.from(chunk)),
      captured: MimlowPage.captured.map((second) => Array.from(second)),
    }));
    const { at: first, matched } = findReplay(heard, captured);
    assert.ok(first >= 0, 'no second that the microphone gave was played whole');
    assert.ok(matched >= 2 * 32000, `only ${matched} samples of the utterance were replayed whole`);
    assert.ok(heard.slice(first + matched, first + matched + 4800).every((s) => s === 0), 'the replay goes on past the utterance');
  });

  for (const [region, x, y, clip] of [
    ['horn', 70, 120, 'horn'],
    ['neck', 190, 120, 'neck'],
    ['udder', 320, 120, 'vumya'],
  ]) {
    test(`a touch on the ${region} plays its clip`, async () => {
      const start = log.lines.length;
      const heardBefore = await page.evaluate(() => MimlowPage.heard.length);
      await tapScreen(page, x, y);
      const opened = await log.waitFor(new RegExp(`call Player::OpenFile\\("/Res/240x400/Video/${clip}\\.avi\\.3GP", (true|false)\\) = 0`), start);
      await log.waitFor(/event IPlayerEventListener::OnPlayerOpened\(0\)/, opened);
      await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
      // The clip's sound came out of the speaker too.
      const sounding = await page.evaluate(
        (from) => MimlowPage.heard.slice(from).reduce((n, chunk) => n + chunk.filter((s) => s !== 0).length, 0),
        heardBefore,
      );
      assert.ok(sounding > 48000 / 4, `only ${sounding} samples of sound while the ${clip} clip played`);
    });
  }

  test('keys reach the form as the desktop gives them, one press for a held key', async () => {
    // [the browser's key, the phone's key code]; '*' is typed with Shift.
    for (const [key, code] of [
      ['ArrowRight', 22],
      ['Enter', 23],
      ['c', 5],
      ['PageUp', 1],
      ['PageDown', 2],
      ['Escape', 4],
      ['7', 14],
      ['*', 17],
      ['#', 18],
    ]) {
      const from = log.lines.length;
      await page.keyboard.press(key);
      const released = await log.waitFor(new RegExp(`event IKeyEventListener::OnKeyReleased\\(Form, ${code}\\)$`), from);
      const pressed = log.lines.slice(from, released).filter((line) => /event IKeyEventListener::OnKeyPressed\(/.test(line));
      assert.deepEqual(pressed.map((line) => line.replace(/^\S+ /, '')), [`event IKeyEventListener::OnKeyPressed(Form, ${code})`], key);
    }
    const from = log.lines.length;
    await page.keyboard.down(' ');
    await page.keyboard.down(' '); // the keyboard's own repeat
    await page.keyboard.down(' ');
    await page.keyboard.up(' ');
    const released = await log.waitFor(/event IKeyEventListener::OnKeyReleased\(Form, 25\)$/, from);
    assert.equal(log.lines.slice(from, released).filter((line) => /OnKeyPressed\(Form, 25\)$/.test(line)).length, 1);
  });

  // Hidden for real: the browser itself makes the page hidden and fires
  // visibilitychange.
  for (const [how, hide, show] of [
    [
      'another tab comes to the front',
      async () => {
        const other = await browser.newPage();
        await other.bringToFront();
        return other;
      },
      async (other) => {
        await page.bringToFront();
        await other.close();
      },
    ],
    [
      'the window is minimised',
      async () => {
        const session = await page.createCDPSession();
        const { windowId } = await session.send('Browser.getWindowForTarget');
        await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
        return { session, windowId };
      },
      async ({ session, windowId }) => {
        await session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
        await session.detach();
      },
    ],
  ]) {
    test(`hidden when ${how}, the application goes to the background; shown, it comes back`, async () => {
      let at = log.lines.length;
      const hidden = await hide();
      await page.waitForFunction(() => document.hidden);
      at = await log.waitFor(/event Application::OnBackground\(\)/, at);
      await log.waitFor(/ INFO .*StopRecording, 0$/, at);
      await page.waitForFunction(() => MimlowPage.soundState() === 'suspended');
      await show(hidden);
      await page.waitForFunction(() => !document.hidden);
      at = await log.waitFor(/event Application::OnForeground\(\)/, at);
      await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, at);
      await page.waitForFunction(() => MimlowPage.soundState() === 'running');
    });
  }

  test('logs every record in the desktop format, and no errors', () => {
    const records = log.lines.filter((line) => / (INFO|EXCEPTION) /.test(line) && !/^\d+\.\d{3} (call|event) /.test(line));
    assert.ok(records.length > 10);
    for (const line of records) assert.match(line, /^\d+\.\d{3} (INFO|EXCEPTION) .+ \(\d+\) > /);
    assert.deepEqual(log.lines.filter((line) => /EXCEPTION|page error|Aborted/.test(line)), []);
  });
});

describe('the web edition, installed', () => {
  let server;
  let browser;

  before(async () => {
    server = await serveSite();
    browser = await launchBrowser(silentWav(5));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('has a manifest for the home screen: name, icons, landscape, full screen', async () => {
    const page = await browser.newPage();
    await page.goto(server.url, { waitUntil: 'load' });
    const href = await page.$eval('link[rel=manifest]', (link) => link.href);
    const manifest = await page.evaluate(async (url) => (await fetch(url)).json(), href);
    assert.equal(manifest.name, 'Mimlow');
    assert.equal(manifest.orientation, 'landscape');
    assert.equal(manifest.display, 'fullscreen');
    const sizes = [];
    for (const icon of manifest.icons) {
      const [width, height] = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      }, new URL(icon.src, href).href);
      assert.equal(`${width}x${height}`, icon.sizes);
      sizes.push(width);
    }
    assert.ok(sizes.includes(512), 'no 512 x 512 icon');
    await page.close();
  });

  test('loads and runs with the network gone after the first visit', async () => {
    const page = await browser.newPage();
    const log = new ConsoleLog(page);
    await page.goto(server.url, { waitUntil: 'load' });
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    await log.waitFor(/first frame at/);
    // No server: every request the page makes fails unless answered from
    // its own cache.
    server.stop();
    server = null;
    const from = log.lines.length;
    await page.reload({ waitUntil: 'load' });
    await log.waitFor(/ INFO .*> Application started\.$/, from);
    await log.waitFor(/ INFO .*StartRecording\(\) .*> Added buffer$/, from);
    await log.waitFor(/first frame at/, from);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    await page.close();
  });
});

describe('the web edition on a phone, without a microphone', () => {
  let server;
  let browser;

  before(async () => {
    server = await serveSite();
    browser = await launchBrowser(silentWav(5), { refuseMicrophone: true });
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  // The phones, each held upright and sideways: [width, height, ratio].
  const phones = [
    [360, 640, 2],
    [390, 844, 3],
    [412, 915, 2.625],
  ].flatMap(([width, height, ratio]) => [
    [width, height, ratio],
    [height, width, ratio],
  ]);

  test('fills a phone held either way with the screen at the largest scale that fits, letterboxed', async () => {
    const page = await browser.newPage();
    for (const [width, height, ratio, expected, smooth] of [
      [360, 640, 2, [360, 216], true], // fills the width
      [640, 360, 2, [600, 360], false], // fills the height, 3 display pixels a screen pixel
      [390, 844, 3, [390, 234], true],
      [844, 390, 3, [650, 390], true],
      [412, 915, 2.625, [412, 247.2], true],
      [915, 412, 2.625, [686.67, 412], true],
      [800, 480, 1, [800, 480], false], // a whole scale stays sharp
      [1280, 720, 1, [1200, 720], false],
      [300, 500, 1, [300, 180], true],
    ]) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
      await page.goto(server.url, { waitUntil: 'load' });
      const { box, rendering, turn } = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return {
          box: [r.width, r.height, r.left, r.top],
          rendering: getComputedStyle(c).imageRendering,
          turn: getComputedStyle(document.getElementById('turn')).display !== 'none',
        };
      });
      const label = `${width} x ${height} at ${ratio}`;
      assert.ok(Math.abs(box[0] - expected[0]) < 0.5 && Math.abs(box[1] - expected[1]) < 0.5, `${label}: ${box}`);
      // Centred: the letterbox is even on both sides.
      assert.ok(Math.abs(box[2] - (width - expected[0]) / 2) <= 1 && Math.abs(box[3] - (height - expected[1]) / 2) <= 1, `${label}: ${box}`);
      assert.equal(rendering === 'pixelated', !smooth, `${label}: image-rendering ${rendering}`);
      // Upright, a hint that the cow is bigger sideways.
      assert.equal(turn, height > width, `${label}: the hint to turn the phone`);
    }
    await page.close();
  });

  test('letterboxes in the colours of the picture\'s top and bottom edges', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const log = new ConsoleLog(page);
    await page.goto(server.url, { waitUntil: 'load' });
    await log.waitFor(/first frame at/);
    const { letterbox, top, bottom } = await page.evaluate(() => {
      const pixel = (x, y) => Array.from(document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3));
      return { letterbox: getComputedStyle(document.body).backgroundImage, top: pixel(200, 0), bottom: pixel(200, 239) };
    });
    const colours = [...letterbox.matchAll(/rgb\((\d+), (\d+), (\d+)\)/g)].map((m) => m.slice(1).map(Number));
    assert.equal(colours.length, 2, letterbox);
    for (const [have, want, edge] of [[colours[0], top, 'top'], [colours[1], bottom, 'bottom']]) {
      assert.ok(have.every((c, i) => Math.abs(c - want[i]) <= 24), `letterbox ${letterbox}, the picture's ${edge} edge ${want}`);
    }
    await page.close();
  });

  // A finger on a touch screen, through the browser's own touch input.
  async function touchAt(page, x, y) {
    const session = await page.createCDPSession();
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await session.detach();
  }

  // The application's hot regions, inclusive: [name, left, right, top, bottom].
  const hotRegions = [
    ['horn', 52, 95, 77, 162],
    ['neck', 172, 215, 62, 183],
    ['udder', 285, 370, 80, 160],
  ];

  for (const [width, height, ratio] of phones) {
    const held = height > width ? 'upright' : 'sideways';
    test(`on a ${Math.min(width, height)} x ${Math.max(width, height)} phone held ${held}, a finger at each hot region's corners reaches the cow at that screen point`, async () => {
      const page = await browser.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
      const log = new ConsoleLog(page);
      await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
      await log.waitFor(/first frame at/);
      assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true, 'not a touch screen');
      const start = await page.$eval('#start', (e) => {
        const r = e.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      });
      await touchAt(page, ...start);
      await page.waitForFunction(() => document.getElementById('start').hidden);
      await log.waitFor(/call AudioIn::/);
      // The note of the refused microphone, closed: the screen is whole again.
      await page.waitForFunction(() => !document.getElementById('notice').hidden);
      await page.click('#notice-close');
      const box = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
      assert.equal(Math.round(box.width), Math.round(Math.min(width / 400, height / 240) * 400));
      const scale = box.width / 400;
      for (const [name, left, right, top, bottom] of hotRegions) {
        // Big enough for a finger where the phone is held sideways.
        if (held === 'sideways') {
          assert.ok(Math.min(right - left + 1, bottom - top + 1) * scale >= 44, `the ${name} is under 44 CSS px at scale ${scale}`);
        }
        for (const [x, y] of [[left, top], [right, bottom]]) {
          const from = log.lines.length;
          // The middle of the screen pixel, on the letterboxed canvas.
          await touchAt(page, box.left + (x + 0.5) * scale, box.top + ((y + 0.5) * box.height) / 240);
          const pressed = log.lines[await log.waitFor(/event ITouchEventListener::OnTouchPressed\(/, from)];
          assert.match(pressed, new RegExp(`OnTouchPressed\\(Panel, \\(${x},${y}\\), `), `${name} at ${x}, ${y}`);
        }
      }
      // The first of them, the horn's corner, played the horn's clip.
      await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/);
      await page.close();
    });
  }

  test('gives the keyboard and screen readers a target on each hot region: Tab reaches it, Enter touches it', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const log = new ConsoleLog(page);
    await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
    await log.waitFor(/first frame at/);
    const canvas = await page.$eval('#screen', (c) => [c.getAttribute('role'), c.getAttribute('aria-label')]);
    assert.equal(canvas[0], 'img');
    assert.match(canvas[1], /Mimlow/);
    // The start layer has the focus, and a key starts.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'start');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('start').hidden);
    await log.waitFor(/call AudioIn::/);
    for (const [label, clip, key] of [
      ['the horn', 'horn', 'Enter'],
      ['the neck', 'neck', 'Enter'],
      ['the udder', 'vumya', ' '],
    ]) {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), label);
      const from = log.lines.length;
      await page.keyboard.press(key);
      const opened = await log.waitFor(new RegExp(`call Player::OpenFile\\("/Res/240x400/Video/${clip}\\.avi\\.3GP", (true|false)\\) = 0`), from);
      await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
      // The key pressed the target, not the application's key.
      assert.equal(log.find(/event IKeyEventListener::OnKeyPressed\(Form, 2[35]\)$/, from), -1, `${label}: the key reached the application`);
    }
    await page.close();
  });

  test('on a touch screen, draws no focus ring before the start', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await page.goto(server.url, { waitUntil: 'load' });
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
    await page.close();
  });

  test('goes full screen and back with its button, asking for landscape on the way', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    // What the page asked of the screen's orientation; a desktop browser
    // refuses the lock itself.
    await page.evaluateOnNewDocument(() => {
      window.lockedTo = [];
      const real = screen.orientation.lock.bind(screen.orientation);
      screen.orientation.lock = (orientation) => {
        window.lockedTo.push(orientation);
        return real(orientation);
      };
    });
    await page.goto(server.url, { waitUntil: 'load' });
    assert.equal(await page.$eval('#full-screen', (b) => [b.hidden, b.getAttribute('aria-label')].join()), 'false,Full screen');
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.waitForFunction(() => window.lockedTo.length > 0);
    assert.deepEqual(await page.evaluate(() => window.lockedTo), ['landscape']);
    // By the keyboard too, out of it again.
    await page.focus('#full-screen');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.close();
  });

  test('says why before it asks for the microphone; a refusal is a note beside the picture, closed or tried again', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const log = new ConsoleLog(page);
    await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
    await log.waitFor(/first frame at/);
    assert.match(await page.$eval('#start', (e) => e.textContent), /microphone.*repeat what you say/);
    await page.click('#start');
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    const shown = () =>
      page.evaluate(() => {
        const box = (id) => {
          const { top, bottom, width, height } = document.getElementById(id).getBoundingClientRect();
          return { top, bottom, width, height };
        };
        const visible = (id) => !document.getElementById(id).hidden;
        return { screen: box('screen'), notice: box('notice'), retry: visible('retry'), close: visible('notice-close') };
      });
    const { screen, notice, retry, close } = await shown();
    assert.ok(notice.top >= screen.bottom - 0.5, `the note (top ${notice.top}) covers the picture (bottom ${screen.bottom})`);
    assert.ok(notice.height < 360 / 6, `the note is ${notice.height} px high`);
    assert.equal(retry && close, true);
    await page.click('#notice-close');
    const closed = await shown();
    assert.equal(await page.$eval('#notice', (e) => e.hidden), true);
    assert.deepEqual([closed.screen.width, closed.screen.height], [600, 360]);
    // Trying again starts the page anew, which asks again at the next tap.
    await page.evaluate(() => {
      document.getElementById('notice').hidden = false;
    });
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#retry')]);
    assert.equal(await page.$eval('#start', (e) => e.hidden), false);
    await page.close();
  });

  test('speaks the first of the visitor\'s languages that it knows, English for the rest', async () => {
    for (const [languages, lang, start, fullScreen, horn, refused] of [
      [['es-MX', 'en'], 'es', 'Toca para empezar', 'Pantalla completa', 'el cuerno', /^Se denegó el micrófono/],
      [['ja-JP'], 'ja', 'タップしてはじめる', '全画面', 'つの', /^マイクが許可されませんでした/],
      [['nl-NL', 'pt-BR', 'fr'], 'pt', 'Toque para começar', 'Tela cheia', 'o chifre', /^O microfone foi recusado/],
      [['nl-NL', 'sv'], 'en', 'Tap to start', 'Full screen', 'the horn', /^The microphone was refused/],
    ]) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument((list) => {
        Object.defineProperty(navigator, 'languages', { get: () => list });
      }, languages);
      await page.setViewport({ width: 800, height: 600 });
      await page.goto(server.url, { waitUntil: 'load' });
      const label = languages.join();
      const said = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        start: document.getElementById('start-text').textContent,
        fullScreen: document.getElementById('full-screen').getAttribute('aria-label'),
        horn: document.querySelector('[data-region=horn]').getAttribute('aria-label'),
      }));
      assert.deepEqual(said, { lang, start, fullScreen, horn }, label);
      await page.click('#start');
      await page.waitForFunction(() => !document.getElementById('notice').hidden);
      assert.match(await page.$eval('#notice-text', (e) => e.textContent), refused, label);
      await page.close();
    }
  });

  test('says so when the microphone is refused, and the cow still reacts to touches', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const log = new ConsoleLog(page);
    await page.goto(`${server.url}?trace`, { waitUntil: 'load' });
    await log.waitFor(/first frame at/);
    await page.click('#start');
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.$eval('#notice', (e) => e.textContent), /microphone.*refused|refused.*microphone/i);
    await log.waitFor(/call AudioIn::/);
    // With nothing to hear and nothing playing, Web Audio rests.
    await page.waitForFunction(() => MimlowPage.soundState() === 'suspended');
    const from = log.lines.length;
    await tapScreen(page, 70, 120);
    const opened = await log.waitFor(/call Player::OpenFile\("\/Res\/240x400\/Video\/horn\.avi\.3GP", (true|false)\) = 0/, from);
    await page.waitForFunction(() => MimlowPage.soundState() === 'running');
    await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, opened, 20000);
    await page.waitForFunction(() => MimlowPage.soundState() === 'suspended');
    await page.close();
  });
});

// The samples of a 16-bit mono WAV file.
function wavSamples(wav) {
  for (let at = 12; at + 8 <= wav.length; ) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString('latin1', at, at + 4) === 'data') {
      const data = wav.subarray(at + 8, at + 8 + Math.min(size, wav.length - at - 8));
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + (data.length & ~1)));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data in the WAV file');
}

// How far one sound is from another, from where each begins to sound,
// aligned within a millisecond and a half.
function soundError(have, want) {
  const start = (samples) => samples.findIndex((s) => s !== 0);
  const a = start(have);
  const b = start(want);
  assert.ok(a >= 0 && b >= 0, 'no sound to compare');
  const length = Math.min(have.length - a, want.length - b, 48000) - 80;
  return alignedError(have, a, want, b, { length, skip: 80, shift: 72 });
}

describe('the web edition beside the headless backend', () => {
  const mimlow = process.env.MIMLOW_BINARY || path.join(sourceDir, 'build/bin/mimlow');
  const moments = [
    // name, the touch that starts it (none: the still picture), seconds after it
    ['still', null, 0.5],
    ['horn', [70, 120], 1.0],
    ['neck', [190, 120], 1.0],
    ['udder', [320, 120], 1.0],
  ];
  let server;
  let browser;
  let snapshots;
  let speaker; // what the headless speaker played
  let headlessLog; // its records
  let webLog; // the page's console, from the test of the same moments
  const touchedAt = {}; // seconds, headless

  before(async () => {
    if (!fs.existsSync(mimlow)) return;
    // The same moments headless, where they are exact: each touch at a
    // quiet time, its snapshot the given seconds later.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mimlow-snapshots-'));
    const lines = [];
    const files = {};
    let t = 1;
    for (const [name, touch, after] of moments) {
      if (touch) lines.push(`${t} touch ${touch[0]} ${touch[1]}`);
      if (touch) touchedAt[name] = t;
      // The browser's moment is known to a few hundredths of a second only:
      // the frames around it, at twice the clips' rate.
      files[name] = [];
      for (let k = touch ? -6 : 0; k <= (touch ? 6 : 0); ++k) {
        const file = `${name}${k + 6}.png`;
        lines.push(`${((touch ? t : 0) + after + k / 30).toFixed(3)} snapshot ${file}`);
        files[name].push(file);
      }
      if (touch) t += 6;
    }
    lines.push(`${t} quit`);
    fs.writeFileSync(path.join(dir, 'moments.script'), `${lines.join('\n')}\n`);
    execFileSync(mimlow, ['--headless', '--script', 'moments.script', '--log', 'log.txt', '--speaker', 'speaker.wav'], { cwd: dir });
    speaker = wavSamples(fs.readFileSync(path.join(dir, 'speaker.wav')));
    headlessLog = fs.readFileSync(path.join(dir, 'log.txt'), 'utf8').split('\n');
    snapshots = Object.fromEntries(
      Object.entries(files).map(([name, list]) => [name, list.map((f) => fs.readFileSync(path.join(dir, f)).toString('base64'))]),
    );
    server = await serveSite();
    browser = await launchBrowser(silentWav(5));
  });

  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('the canvas and the speaker give what the headless backend gives at the same moments', async (t) => {
    if (!snapshots) return t.skip(`no headless launcher at ${mimlow} (build it with scripts/build.sh)`);
    const page = await browser.newPage();
    const log = new ConsoleLog(page);
    webLog = log.lines;
    await page.goto(`${server.url}?test&trace`, { waitUntil: 'load' });
    await log.waitFor(/first frame at/);
    // The mean difference per colour channel, 0 to 255, of the canvas from
    // the nearest of some PNG pictures.
    const differenceFrom = (pngs) =>
      page.evaluate(async (list) => {
        const have = document.getElementById('screen').getContext('2d').getImageData(0, 0, 400, 240).data;
        const scratch = new OffscreenCanvas(400, 240).getContext('2d', { willReadFrequently: true });
        let best = Infinity;
        for (const data of list) {
          scratch.drawImage(await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob()), 0, 0);
          const want = scratch.getImageData(0, 0, 400, 240).data;
          let sum = 0;
          for (let i = 0; i < want.length; i += 4) for (let c = 0; c < 3; ++c) sum += Math.abs(want[i + c] - have[i + c]);
          best = Math.min(best, sum / ((want.length / 4) * 3));
        }
        return best;
      }, pngs);
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const differences = {};
    const soundErrors = {};
    for (const [name, touch, after] of moments) {
      const heardBefore = await page.evaluate(() => MimlowPage.heard.length);
      if (touch) {
        const from = log.lines.length;
        await tapScreen(page, touch[0], touch[1]);
        await log.waitFor(/call Player::OpenFile\(/, from);
        await sleep(after * 1000);
      } else {
        await sleep(Math.max(0, after * 1000 - (await page.evaluate(() => performance.now()))));
      }
      differences[name] = await differenceFrom(snapshots[name]);
      if (touch) {
        await log.waitFor(/event IPlayerEventListener::OnPlayerEndOfClip\(\)/, log.lines.length - 1, 20000);
        const heard = await page.evaluate((from) => MimlowPage.heard.slice(from).flatMap((c) => Array.from(c)), heardBefore);
        soundErrors[name] = soundError(heard, speaker.subarray(Math.round(touchedAt[name] * 48000)));
      }
      if (name === 'still') await page.click('#start');
      await sleep(500);
    }
    for (const [name, difference] of Object.entries(differences)) assert.ok(difference < 2, `${name}: ${difference.toFixed(2)}`);
    // The clip's sound as the browser played it, against the headless
    // speaker's: the same decoder, but floating point of another machine.
    for (const [name, error] of Object.entries(soundErrors)) assert.ok(error < 0.01, `${name}: sound off by ${(error * 100).toFixed(1)} %`);
    await page.close();
  });

  test('logs what the headless backend logs for the same events, record for record', (t) => {
    if (!webLog) return t.skip('the moments were not played');
    const web = logRecords(webLog);
    const headless = logRecords(headlessLog);
    assert.equal(web[0], headless[0], 'the first record, the entry function\'s');
    const touches = moments.filter(([, touch]) => touch).length;
    assert.equal(clipRecords(headless).length, touches);
    assert.deepEqual(clipRecords(web), clipRecords(headless));
  });
});

// The browser engines the web edition is tested on, from Debian's
// packages, each with how it is launched on a sound server's environment
// and how its page is hidden and shown.
import puppeteer from 'puppeteer-core';

import { launchWebKit, miniBrowser } from './webkit.mjs';

// Another tab in front, and the page brought back.
const behindAnotherTab = {
  hiddenHow: 'behind another tab',
  async hide(browser) {
    const other = await browser.newPage();
    await other.bringToFront();
    return other;
  },
  async show(browser, page, other) {
    await page.bringToFront();
    await other.close();
  },
};

export const engines = [
  {
    ...behindAnotherTab,
    name: 'Chromium',
    executable: process.env.CHROMIUM || '/usr/bin/chromium',
    launch: (executablePath, env) =>
      puppeteer.launch({
        executablePath,
        headless: true,
        env,
        // The sound server's microphone, allowed without asking; the
        // sandbox refuses to run as root.
        args: ['--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
      }),
  },
  {
    ...behindAnotherTab,
    name: 'Firefox ESR',
    // Some launches of Firefox never start an audio context, whatever the page does.
    soundMayNeverStart: true,
    executable: process.env.FIREFOX || '/usr/bin/firefox-esr',
    launch: (executablePath, env) =>
      puppeteer.launch({
        browser: 'firefox',
        executablePath,
        headless: true,
        env,
        extraPrefsFirefox: {
          'media.navigator.permission.disabled': true,
          'media.autoplay.default': 0,
        },
      }),
  },
  {
    name: 'WebKitGTK',
    executable: miniBrowser,
    // WebKitGTK keeps shared memory behind a switch, where Safari gives it to
    // every isolated page; MiniBrowser needs a display.
    needsDisplay: true,
    hiddenHow: 'as its window is minimised',
    hide: (browser) => browser.hide(),
    show: (browser) => browser.show(),
    launch: (executablePath, env) => launchWebKit({ ...env, JSC_useSharedArrayBuffer: '1' }),
  },
];

// WebKitGTK's MiniBrowser through its WebDriver (WebKitWebDriver), driven
// with selenium-webdriver and given the few calls of a puppeteer page that
// the engine tests use. WebDriver reads no console: the page keeps its
// console's lines in test mode, and they are fetched from it.
import { execFileSync, spawn } from 'node:child_process';
import net from 'node:net';
import { Builder, By, Key } from 'selenium-webdriver';

export const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
    probe.on('error', reject);
  });
}

async function waitForDriver(port, driverProcess) {
  for (let i = 0; i < 100; ++i) {
    if (driverProcess.exitCode !== null) throw new Error(`WebKitWebDriver ended (${driverProcess.exitCode})`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('WebKitWebDriver did not answer');
}

// WebDriver speaks to one window at a time: `front.page` is the one it
// speaks to, and the only one whose console is fetched.
class WebKitPage {
  constructor(driver, handle, front) {
    this.driver = driver;
    this.handle = handle;
    this.front = front;
    this.listeners = { console: [], pageerror: [] };
    this.polling = null;
    this.mouse = { click: (x, y, { delay = 0 } = {}) => this.clickAt(x, y, delay) };
  }

  on(type, listener) {
    this.listeners[type]?.push(listener);
  }

  // The page's console lines, passed on as the console events of a puppeteer page.
  pollConsole() {
    let seen = 0;
    // One fetch at a time: two that overlap would each pass on the same
    // lines and count them twice, losing as many that follow.
    let fetching = false;
    clearInterval(this.polling);
    this.polling = setInterval(async () => {
      if (this.front.page !== this || fetching) return;
      fetching = true;
      try {
        const lines = await this.evaluate((from) => (typeof MimlowPage === 'object' ? MimlowPage.consoleLines.slice(from) : []), seen);
        seen += lines.length;
        for (const line of lines) {
          if (line.startsWith('page error: ')) for (const l of this.listeners.pageerror) l(new Error(line.slice(12)));
          else for (const l of this.listeners.console) l({ text: () => line });
        }
      } catch {
        // the page is being replaced or the session ends
      } finally {
        fetching = false;
      }
    }, 100);
  }

  async setViewport({ width, height }) {
    await this.driver.manage().window().setRect({ width, height });
  }

  async goto(url) {
    await this.driver.get(url);
    this.pollConsole();
  }

  evaluate(fn, ...args) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
  }

  $eval(selector, fn) {
    return this.driver.executeScript(`return (${fn})(document.querySelector(arguments[0]));`, selector);
  }

  async $(selector) {
    const box = await this.$eval(selector, (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    return { boundingBox: async () => box };
  }

  async waitForFunction(fn, { timeout = 30000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn);
      if (value) return { jsonValue: async () => value };
      if (Date.now() > until) throw new Error(`waiting for ${fn} failed: ${timeout} ms exceeded`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async click(selector) {
    await this.driver.findElement(By.css(selector)).click();
  }

  async clickAt(x, y, delay) {
    await this.driver
      .actions()
      .move({ x: Math.round(x), y: Math.round(y), origin: 'viewport' })
      .press()
      .pause(delay)
      .release()
      .perform();
  }

  // Keys by puppeteer's names, those the tests press.
  get keyboard() {
    const keys = { Tab: Key.TAB, Enter: Key.ENTER, ' ': Key.SPACE };
    return {
      press: (key) => this.driver.actions().keyDown(keys[key]).keyUp(keys[key]).perform(),
    };
  }

  async bringToFront() {
    await this.driver.switchTo().window(this.handle);
    this.front.page = this;
  }

  async close() {
    clearInterval(this.polling);
    await this.bringToFront();
    await this.driver.close();
    this.front.page = null;
  }
}

// Starts WebKitWebDriver and a MiniBrowser session of it, with `env` (the
// sound server's, and the switch that gives WebKitGTK shared memory).
export async function launchWebKit(env) {
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  try {
    await waitForDriver(port, driverProcess);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
      })
      .build();
    const pages = [];
    const front = { page: null };
    return {
      async newPage() {
        if (pages.length) await driver.switchTo().newWindow('tab');
        const page = new WebKitPage(driver, await driver.getWindowHandle(), front);
        front.page = page;
        pages.push(page);
        return page;
      },
      // Hidden as a minimised window is, on a display with no window
      // manager to minimise it: its windows unmapped, and mapped again.
      hide() {
        const found = execFileSync('xdotool', ['search', '--onlyvisible', '--classname', 'MiniBrowser'], { env, encoding: 'utf8' });
        this.unmapped = found.split('\n').filter(Boolean);
        for (const id of this.unmapped) execFileSync('xdotool', ['windowunmap', '--sync', id], { env });
      },
      show() {
        for (const id of this.unmapped || []) execFileSync('xdotool', ['windowmap', '--sync', id], { env });
        this.unmapped = [];
      },
      async close() {
        for (const page of pages) clearInterval(page.polling);
        await driver.quit().catch(() => {});
        driverProcess.kill('SIGTERM');
      },
    };
  } catch (error) {
    driverProcess.kill('SIGTERM');
    throw error;
  }
}

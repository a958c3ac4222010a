// webkit.mjs: the commands of browser.mjs in WebKit, Safari's engine, as
// Debian ships it: WebKitGTK's MiniBrowser driven by WebKitWebDriver over
// W3C WebDriver's HTTP, on the X display in DISPLAY (WebKitGTK has no
// headless mode; the test starts that display and stops it).
//
// "webkit" stands in for Safari: JSC_useSharedArrayBuffer=1 in the
// driver's environment, which its browser processes inherit, turns on the
// shared memory that Safari gives a cross-origin isolated page and that
// WebKitGTK, as shipped, never does. "webkit-stock" is WebKitGTK as
// shipped, as GNOME Web runs it.
//
// The mouse is not here: WebKitWebDriver sends the release of a right
// button as a left one, so the test gives every button through X (XTest)
// and asks "point X Y" where a game pixel stands on the X screen.
import {spawn} from 'node:child_process';
import net from 'node:net';

const DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';  // WebDriver's element key
const WINDOW = {width: 800, height: 640};               // holds the board at one CSS pixel a pixel
const READY_MS = 60000;   // bounds the waits for the driver and for the first picture
const POLL_MS = 100;

// WebDriver's code points for the keys the tests name as puppeteer does.
const KEYS = {Enter: '\uE007', Escape: '\uE00C', Space: ' ', ArrowLeft: '\uE012', ArrowRight: '\uE014'};

// freePort: a port of 127.0.0.1 that nothing listens on now.
function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// webkitCommands: starts the driver and a browser session; gives the
// command table and a close function. serve, sleep, grabFile: browser.mjs's.
export async function webkitCommands(browserName, {serve, sleep, grabFile}) {
  const port = await freePort();
  const env = {...process.env};
  if (browserName === 'webkit')
    env.JSC_useSharedArrayBuffer = '1';
  const driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'],
                       {env, stdio: ['ignore', 'ignore', 'inherit']});
  const base = `http://127.0.0.1:${port}`;

  // call: one WebDriver request; its value, or an error naming what failed.
  async function call(method, path, body) {
    const response = await fetch(base + path, {
      method, headers: {'Content-Type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body)});
    const answer = await response.json();
    if (!response.ok)
      throw new Error(`${path}: ${answer.value?.error} ${answer.value?.message}`);
    return answer.value;
  }

  let session = '';
  for (const until = Date.now() + READY_MS; !session;) {
    try {
      session = (await call('POST', '/session', {capabilities: {alwaysMatch: {
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']}}}})).sessionId;
    } catch (error) {  // the driver not up yet
      if (Date.now() > until)
        throw error;
      await sleep(POLL_MS);
    }
  }
  const on = (path) => `/session/${session}${path}`;
  await call('POST', on('/window/rect'), WINDOW);
  const run = (script, ...args) => call('POST', on('/execute/sync'), {script, args});
  let server = null;

  // element: the first element the selector finds, once it is there.
  async function element(selector) {
    return (await call('POST', on('/element'), {using: 'css selector', value: selector}))[ELEMENT];
  }

  // canvas: the canvas's element, once the game has shown a picture in it.
  async function canvas() {
    for (const until = Date.now() + READY_MS; ;) {
      const shown = await run('const c = document.getElementById("screen"); return !!c && !c.hidden;')
        .catch(() => false);  // the page may be loading again
      if (shown)
        return element('#screen');
      if (Date.now() > until)
        throw new Error('no picture in the canvas');
      await sleep(POLL_MS);
    }
  }

  // keys: one keyboard action sequence.
  const keys = (actions) => call('POST', on('/actions'), {actions: [{type: 'key', id: 'keyboard', actions}]});

  const commands = {
    async open(mode = 'isolate') {
      server = await serve(mode !== 'plain');
      await call('POST', on('/url'), {url: `http://127.0.0.1:${server.address().port}/`});
      return '';
    },
    // point: where the middle of the game's pixel stands on the X screen.
    // The window's own bars are the difference between its outer and
    // inner sizes, all of them above the page.
    async point(x, y) {
      const box = await call('GET', on(`/element/${await canvas()}/rect`));
      const win = await call('GET', on('/window/rect'));
      const [barX, barY] = await run('return [outerWidth - innerWidth, outerHeight - innerHeight];');
      const scale = box.width / 400;
      return `${Math.floor(win.x + barX + box.x + (Number(x) + 0.5) * scale)} ` +
             `${Math.floor(win.y + barY + box.y + (Number(y) + 0.5) * scale)}`;
    },
    async key(name, ms) {
      const value = KEYS[name] || name;
      await keys([{type: 'keyDown', value}, {type: 'pause', duration: Number(ms)}, {type: 'keyUp', value}]);
      return '';
    },
    async grab(file) {
      const png = await call('GET', on(`/element/${await canvas()}/screenshot`));
      grabFile(Buffer.from(png, 'base64'), file);
      return '';
    },
    async shot(file) {
      const {writeFileSync} = await import('node:fs');
      writeFileSync(file, Buffer.from(await call('GET', on('/screenshot')), 'base64'));
      return '';
    },
    async text(selector) {
      return run('const e = document.querySelector(arguments[0]);' +
                 'return e.hidden ? "hidden" : e.textContent.replace(/\\s+/g, " ");', selector);
    },
    async button(selector) {
      await call('POST', on(`/element/${await element(selector)}/click`), {});
      return '';
    },
    async scale() {
      const box = await call('GET', on(`/element/${await canvas()}/rect`));
      return `${box.width / 400} ${box.x} ${box.y} ${box.width} ${box.height}`;
    },
    async reload() {
      await call('POST', on('/refresh'), {});
      return '';
    },
  };

  async function close() {
    await call('DELETE', on('')).catch(() => {});
    driver.kill();
    if (server)
      server.close();
  }
  return {commands, close};
}

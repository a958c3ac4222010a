// browser.mjs WEB_DIR SITE BROWSER: plays the web build in a real browser
// for the web tests, one command a line on standard input, one answer a
// line on standard output ("ok ..." or "error ...").
//
// The site is served here on a free port of 127.0.0.1 as scripts/web
// serves it, except that the game's worker starts with its clock fixed
// (FAKE_TIME, seconds since 1970, then running on), as libfaketime does for
// the desktop game: the page and the game are not told. Every input goes
// through the browser, as a player gives it.
//
// Commands (x, y in the game's screen pixels; ms how long a hold lasts):
//   open [isolate|plain]       load the page; plain: no isolation headers
//   move X Y                   the mouse to the pixel
//   press BUTTON / release BUTTON   left, right or middle
//   click X Y BUTTON MS        move, press, hold, release
//   key NAME MS                a key held so long (puppeteer's key names)
//   burst STEP, STEP...        steps sent together, none waiting for the one before:
//                              move X Y, down BUTTON, up BUTTON, keydown NAME, keyup NAME
//   tap X Y MS                 a finger on the pixel so long (touch)
//   grab FILE                  the canvas as 400 x 400 RGB bytes into FILE
//   shot FILE                  the whole page as a PNG, as the player sees it
//   text SELECTOR              the element's text, or "hidden"
//   button SELECTOR            a left click on the element, as a player's
//   scale                      CSS pixels per game pixel, and the canvas box
//   away MS                    the window minimized so long, and until the page has
//                              heard that it lost the focus or the screen, then back
//                              (Chromium)
//   phone upright|sideways     a 390 x 844 touch screen at 3 device pixels a CSS pixel
//   touch X Y / lift           a finger down on the pixel, and up again
//   slide X Y                  the finger on to the pixel
//   after MS                   the page's own timers due within MS from now have run
//   frames N                   the page has drawn N more frames
//   keys                       each key the page has been given: CODE:kept where it kept
//                              the key from the browser, NAME:left where it left it
//   offline on|off             the browser without a network, or with it again
//   reload                     the page loaded again
//   width                      how wide the page is, in CSS pixels
//   manifest                   the web app manifest as the browser reads it, as JSON
//   icon PATH                  WIDTHxHEIGHT of a PNG of the site, as the browser loads it
//   second X Y / lift2         a second finger down on the pixel, and up again
//   tapon SELECTOR             a finger's tap on the middle of the element
//   runs Y                     the lengths in device pixels of the runs of one colour
//                              along game row Y, as the screen shows them
//   host down|up               the host's server stopped, or started again on its port
//   keep SECONDS               the host lets the browser keep each file so long
//   build DIR ID               another build of the site in DIR, each file marked with ID
//   publish PREFIX DIR         the host serves DIR at the path PREFIX
//   visit PATH                 the tab goes to the host's page at the path
//   close                      the tab closed, an empty one in its place
//   workers                    the site's service workers running: BUILD:STATE each
//   caches                     the origin's caches and the build marks in them, as JSON
//   served                     the build mark of each site file as the page gets it
//   tall / scrolled / inner    the page made taller than the window; how far it is
//                              scrolled; the window's height
//   loads                      how many pages the tab has loaded
//   asked                      what the host was asked for, in order: DEST:HOW:PATH each,
//                              DEST the request's Sec-Fetch-Dest, HOW "reload" where it
//                              passed the browser's cache by asking for no cached copy
//   forbidden                  what the page's Content-Security-Policy refuses
//   quit
//
// BROWSER: chromium, chromium-window (a window on $DISPLAY), firefox,
// firefox-without-workers or firefox-without-shared-memory; or webkit or
// webkit-stock: WebKit, through webkit.mjs, which answers the commands
// that make sense there and "point X Y" for the test's X input.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const [webDir, site, browserName] = process.argv.slice(2);
const require = createRequire(path.join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const {PNG} = require('pngjs');
const {siteServer} = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);

const SIDE = 400;
const fakeTime = Number(process.env.FAKE_TIME || 0);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The host: the site folder served at each path (the site at '/', unless
// a test publishes others), whether it sends the isolation headers, and
// how long it lets the browser keep a file (0: no-cache, as scripts/web).
const host = {roots: {'/': site}, isolate: true, maxAge: 0, port: 0, server: null, asked: []};
const handlers = new Map();

// handler: the request handler of scripts/web's server for a folder.
function handler(root) {
  const key = `${root} ${host.isolate}`;
  if (!handlers.has(key))
    handlers.set(key, siteServer(root, {isolate: host.isolate}).listeners('request')[0]);
  return handlers.get(key);
}

// hostRequest: the request given to the folder published at the longest
// path it starts with, with the clock of the game's worker fixed.
function hostRequest(request, response) {
  const [pathname, query] = request.url.split('?');
  const how = /no-cache/.test(request.headers['cache-control'] || '') ? 'reload' : 'plain';
  host.asked.push(`${request.headers['sec-fetch-dest'] || '-'}:${how}:${pathname}`);
  const prefix = Object.keys(host.roots).filter((p) => pathname.startsWith(p))
    .sort((a, b) => b.length - a.length)[0];
  if (prefix === undefined) {
    response.writeHead(404);
    response.end();
    return;
  }
  const root = host.roots[prefix];
  request.url = '/' + pathname.slice(prefix.length) + (query === undefined ? '' : '?' + query);
  if (host.maxAge) {
    const setHeader = response.setHeader.bind(response);
    response.setHeader = (name, value) =>
      setHeader(name, name.toLowerCase() === 'cache-control' ? `max-age=${host.maxAge}` : value);
  }
  const wrapped = fakeTime && request.url.split('?')[0] === '/quarryfuse.worker.js';
  if (!wrapped)
    return handler(root)(request, response);
  const clock = `{const offset=${fakeTime * 1000}-Date.now(),now=Date.now;` +
                `Date.now=()=>now()+offset;}\n`;
  const headers = {'Content-Type': 'text/javascript',
                   'Cache-Control': host.maxAge ? `max-age=${host.maxAge}` : 'no-cache'};
  if (host.isolate) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  response.writeHead(200, headers);
  response.end(clock + fs.readFileSync(path.join(root, 'quarryfuse.worker.js'), 'utf8'));
}

// serve: the host up, on the port it had if it was up before.
function serve(isolate = host.isolate) {
  host.isolate = isolate;
  const server = http.createServer(hostRequest);
  host.server = server;
  return new Promise((resolve) => server.listen(host.port, '127.0.0.1', () => {
    host.port = server.address().port;
    resolve(server);
  }));
}

// grabFile: a PNG of the canvas as 400 x 400 RGB bytes into the file,
// one sample from the middle of each game pixel.
function grabFile(data, file) {
  const png = PNG.sync.read(data);
  const rgb = Buffer.alloc(SIDE * SIDE * 3);
  for (let y = 0; y < SIDE; y++)
    for (let x = 0; x < SIDE; x++) {
      const sx = Math.floor((x + 0.5) * png.width / SIDE);
      const sy = Math.floor((y + 0.5) * png.height / SIDE);
      png.data.copy(rgb, (y * SIDE + x) * 3, (sy * png.width + sx) * 4, (sy * png.width + sx) * 4 + 3);
    }
  fs.writeFileSync(file, rgb);
}

// answer: the command lines, one by one, until quit.
async function answer(table) {
  const lines = readline.createInterface({input: process.stdin});
  for await (const line of lines) {
    const [name, ...args] = line.trim().split(/\s+/);
    if (name === 'quit')
      break;
    try {
      if (!table[name])
        throw new Error(`no command ${name}`);
      const said = await table[name](...args);
      process.stdout.write(`ok ${said}\n`);
    } catch (error) {
      process.stdout.write(`error ${String(error.message).replace(/\s+/g, ' ')}\n`);
    }
  }
}

// Safari's engine has no puppeteer: webkit.mjs drives it over WebDriver.
if (browserName.startsWith('webkit')) {
  const {webkitCommands} = await import('./webkit.mjs');
  const webkit = await webkitCommands(browserName, {serve, sleep, grabFile});
  await answer(webkit.commands);
  await webkit.close();
  process.exit(0);
}

// launch: BROWSER is chromium, firefox, firefox-without-workers: one that
// refuses service workers, as some private windows do, or
// firefox-without-shared-memory: one that keeps SharedArrayBuffer from
// every page, as WebKitGTK does.
function launch() {
  const prefs = {
    'firefox-without-workers': {'dom.serviceWorkers.enabled': false},
    'firefox-without-shared-memory': {'javascript.options.shared_memory': false},
  };
  if (browserName.startsWith('firefox'))
    return puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                             headless: true, protocol: 'webDriverBiDi',
                             extraPrefsFirefox: prefs[browserName] || {}});
  // chromium-window: a window on the X display, for keys given through X.
  const windowed = browserName === 'chromium-window';
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: !windowed,
    defaultViewport: windowed ? null : undefined,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           ...(windowed ? ['--window-position=0,0', '--window-size=800,600'] : [])],
  });
}

const browser = await launch();
let page = await newPage();
let server = null;
let finger = null;
let secondFinger = null;
let loads = 0;  // pages loaded in this tab
const buildNames = new Map();  // each build id of the build command's sites, and its name

// newPage: a tab of its own, telling what its page says to the console.
async function newPage() {
  const tab = await browser.newPage();
  if (browserName !== 'chromium-window')
    await tab.setViewport({width: 800, height: 600});
  tab.on('console', (m) => process.stderr.write(`page: ${m.text()}\n`));
  tab.on('pageerror', (e) => process.stderr.write(`page error: ${e.message}\n`));
  tab.on('load', () => { loads++; });
  // Every key the page is given, kept to tell later whether the page
  // kept it from the browser: its own handlers have all run by then.
  await tab.evaluateOnNewDocument(() => {
    const given = [];
    Object.defineProperty(window, 'quarryfuseKeysGiven', {value: given});
    window.addEventListener('keydown', (event) => given.push(event));
  });
  return tab;
}

// box: where the canvas stands, once the game has shown a picture in it.
async function box() {
  const canvas = await page.waitForSelector('#screen:not([hidden])', {timeout: 30000});
  return canvas.boundingBox();
}

// at: the page point in the middle of the game's pixel. Firefox rounds a
// point to whole CSS pixels, so where a game pixel is one CSS pixel or
// more the point is a whole one inside it (the middle of the last pixel,
// rounded up, would be off the board).
async function at(x, y) {
  const b = await box();
  const scale = b.width / SIDE;
  const whole = scale >= 1 ? Math.floor : (v) => v;
  return {x: whole(b.x + (x + 0.5) * scale), y: whole(b.y + (y + 0.5) * scale)};
}

const commands = {
  async open(mode = 'isolate') {
    server = await serve(mode !== 'plain');
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    return '';
  },
  async move(x, y) {
    const p = await at(Number(x), Number(y));
    await page.mouse.move(p.x, p.y);
    return '';
  },
  async press(button) { await page.mouse.down({button}); return ''; },
  async release(button) { await page.mouse.up({button}); return ''; },
  async click(x, y, button, ms) {
    await commands.move(x, y);
    await page.mouse.down({button});
    await sleep(Number(ms));
    await page.mouse.up({button});
    return '';
  },
  // burst: as a touchpad's tap or a remote desktop gives input, every
  // step on its way to the browser before the first has been handled.
  async burst(...words) {
    const steps = [];
    for (const step of words.join(' ').split(',')) {
      const [verb, a, b] = step.trim().split(' ');
      if (verb === 'move') {
        const p = await at(Number(a), Number(b));
        steps.push(() => page.mouse.move(p.x, p.y));
      } else if (verb === 'down' || verb === 'up') {
        steps.push(() => page.mouse[verb]({button: a}));
      } else if (verb === 'keydown' || verb === 'keyup') {
        steps.push(() => page.keyboard[verb === 'keydown' ? 'down' : 'up'](a));
      } else {
        throw new Error(`no step ${step}`);
      }
    }
    await Promise.all(steps.map((step) => step()));
    return '';
  },
  async key(name, ms) {
    await page.keyboard.down(name);
    await sleep(Number(ms));
    await page.keyboard.up(name);
    return '';
  },
  async tap(x, y, ms) {
    const p = await at(Number(x), Number(y));
    const finger = await page.touchscreen.touchStart(p.x, p.y);
    await sleep(Number(ms));
    await finger.end();
    return '';
  },
  async grab(file) {
    const b = await box();
    grabFile(Buffer.from(await page.screenshot({
      clip: {x: b.x, y: b.y, width: b.width, height: b.height}, type: 'png'})), file);
    return '';
  },
  async shot(file) {
    await page.screenshot({path: file, type: 'png'});
    return '';
  },
  async text(selector) {
    return page.$eval(selector, (e) => (e.hidden ? 'hidden' : e.textContent.replace(/\s+/g, ' ')));
  },
  async button(selector) {
    const b = await (await page.$(selector)).boundingBox();
    await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2, {delay: 60});
    return '';
  },
  async phone(turn) {
    const upright = turn !== 'sideways';
    await page.setViewport({width: upright ? 390 : 844, height: upright ? 844 : 390,
                            deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    return '';
  },
  async touch(x, y) {
    const p = await at(Number(x), Number(y));
    finger = await page.touchscreen.touchStart(p.x, p.y);
    return '';
  },
  async slide(x, y) {
    const p = await at(Number(x), Number(y));
    await finger.move(p.x, p.y);
    return '';
  },
  // after: a timer of the page's own, MS long: the browser runs it after
  // every timer of the page due before it, such as a long press's.
  async after(ms) {
    await page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), Number(ms));
    return '';
  },
  // frames: the page's own animation frames, so many of them.
  async frames(n) {
    await page.evaluate((n) => new Promise((resolve) => {
      const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
      next(n);
    }), Number(n));
    return '';
  },
  async keys() {
    return page.evaluate(() => window.quarryfuseKeysGiven
      .map((event) => `${event.code}:${event.defaultPrevented ? 'kept' : 'left'}`).join(' '));
  },
  async lift() {
    await finger.end();
    finger = null;
    return '';
  },
  async offline(state) {
    await page.setOfflineMode(state === 'on');
    return '';
  },
  async reload() {
    await page.reload();
    return '';
  },
  async manifest() {
    const client = await page.createCDPSession();
    const {errors, data} = await client.send('Page.getAppManifest');
    if (errors.length)
      throw new Error(JSON.stringify(errors));
    return data.replace(/\s+/g, ' ');
  },
  // icon: the PNG opened in a tab of its own, through the site's service
  // worker as an installing browser gets it. The game's tab stays where it
  // is: Chromium's browser process now and then dies bringing the game's
  // page back from its back/forward cache, which is no part of installing.
  async icon(name) {
    const tab = await browser.newPage();
    try {
      const response = await tab.goto(new URL(name, page.url()).href);
      if (response.status() >= 400)
        throw new Error(`${name}: status ${response.status()}`);
      const png = PNG.sync.read(Buffer.from(await response.buffer()));
      return `${png.width}x${png.height}`;
    } finally {
      await tab.close();
    }
  },
  async width() {
    return String(await page.evaluate(() => document.documentElement.scrollWidth));
  },
  async scale() {
    const b = await box();
    return `${b.width / SIDE} ${b.x} ${b.y} ${b.width} ${b.height}`;
  },
  async away(ms) {
    const session = await page.createCDPSession();
    const {windowId} = await session.send('Browser.getWindowForTarget');
    // the page's own account of having lost the focus or the screen, which
    // is what lets its buttons go
    await page.evaluate(() => {
      window.quarryfuseLeft = new Promise((resolve) => {
        window.addEventListener('blur', resolve, {once: true});
        document.addEventListener('visibilitychange', () => { if (document.hidden) resolve(); });
      });
    });
    await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'minimized'}});
    await Promise.all([sleep(Number(ms)), page.evaluate(() => window.quarryfuseLeft)]);
    await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'normal'}});
    return '';
  },
  async second(x, y) {
    const p = await at(Number(x), Number(y));
    secondFinger = await page.touchscreen.touchStart(p.x, p.y);
    return '';
  },
  async lift2() {
    await secondFinger.end();
    secondFinger = null;
    return '';
  },
  async tapon(selector) {
    const b = await (await page.$(selector)).boundingBox();
    const finger = await page.touchscreen.touchStart(b.x + b.width / 2, b.y + b.height / 2);
    await sleep(60);
    await finger.end();
    return '';
  },
  // runs: the board's screenshot in device pixels, its clip on whole
  // device pixels as the browser paints the canvas.
  async runs(row) {
    const b = await box();
    const ratio = await page.evaluate(() => window.devicePixelRatio);
    const snap = (v) => Math.round(v * ratio) / ratio;
    const png = PNG.sync.read(Buffer.from(await page.screenshot({
      clip: {x: snap(b.x), y: snap(b.y), width: snap(b.width), height: snap(b.height)}, type: 'png'})));
    const y = Math.floor((Number(row) + 0.5) * png.height / SIDE);
    const colour = (x) => png.data.readUInt32BE((y * png.width + x) * 4);
    const lengths = [];
    for (let x = 1, start = 0; x <= png.width; x++)
      if (x === png.width || colour(x) !== colour(x - 1)) {
        lengths.push(x - start);
        start = x;
      }
    return lengths.join(' ');
  },
  // host down|up: the host gone (its server stopped), or back on its port.
  async host(state) {
    if (state === 'up') {
      server = await serve();
      return '';
    }
    host.server.closeAllConnections();
    await new Promise((resolve) => host.server.close(resolve));
    return '';
  },
  // keep SECONDS: the host lets the browser keep each file so long.
  async keep(seconds) { host.maxAge = Number(seconds); return ''; },
  // build DIR ID: a copy of the site in DIR as another build of it would
  // be, every file marked "quarryfuse-build:ID", its service worker made
  // again for those files as the site's build makes it.
  async build(dir, id) {
    fs.rmSync(dir, {recursive: true, force: true});
    fs.cpSync(site, dir, {recursive: true});
    fs.rmSync(path.join(dir, 'sw.js'));
    fs.copyFileSync(path.join(webDir, 'site', 'sw.js.in'), path.join(dir, 'sw.js.in'));
    const mark = `quarryfuse-build:${id}`;
    const markFile = (name) => {
      const file = path.join(dir, name);
      if (/\.(html|svg)$/.test(name))
        fs.appendFileSync(file, `<!-- ${mark} -->\n`);
      else if (/\.(js|css)$/.test(name))
        fs.appendFileSync(file, `\n/* ${mark} */\n`);
      else if (name.endsWith('.webmanifest'))
        fs.writeFileSync(file, JSON.stringify({...JSON.parse(fs.readFileSync(file, 'utf8')),
                                               quarryfuse_build: mark}));
      else if (name.endsWith('.wasm')) {  // a custom section at the end
        const label = Buffer.from('quarryfuse'), body = Buffer.from(mark);
        fs.appendFileSync(file, Buffer.concat([Buffer.from([0, 1 + label.length + body.length,
                                                            label.length]), label, body]));
      } else  // after a PNG's last chunk, where readers stop
        fs.appendFileSync(file, mark);
    };
    const before = fs.readdirSync(dir).filter((name) => name !== 'sw.js.in');
    for (const name of before.filter((n) => !n.endsWith('.png')))
      markFile(name);
    execFileSync('cmake', [`-DSITE_DIR=${dir}`, `-DSOURCE_DIR=${path.dirname(webDir)}`,
                           '-DRSVG=rsvg-convert', '-DOPTIPNG=optipng', '-P',
                           path.join(webDir, 'site.cmake')]);
    for (const name of fs.readdirSync(dir).filter((n) => n.endsWith('.png') || n === 'sw.js'))
      markFile(name);
    buildNames.set(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/PLACE \+ '(\w+)'/)[1], id);
    return '';
  },
  // publish PREFIX DIR: the host serves the folder at that path.
  async publish(prefix, dir) { host.roots[prefix] = dir; return ''; },
  // visit PATH: the tab goes to the host's page at that path.
  async visit(pathname) {
    if (!host.server)
      server = await serve();
    await page.goto(`http://127.0.0.1:${host.port}${pathname}`);
    return '';
  },
  // close: the tab closed, so that no page of the site is open, and an
  // empty tab in its place.
  async close() {
    const old = page;
    page = await newPage();
    await old.close();
    return '';
  },
  // workers: each service worker of the site that runs now, as the build
  // it was made for (the name its build command was given, or its build
  // id) and its state: "second:installed first:activated". Read from the
  // workers themselves, so that no page needs to be open. A worker being
  // stopped never answers, and is left out after a second.
  async workers() {
    const found = [];
    for (const target of browser.targets().filter((t) => t.type() === 'service_worker')) {
      const asked = target.worker().then((worker) =>
        worker.evaluate(() => [CACHE, self.serviceWorker.state]));
      const answer = await Promise.race([asked, sleep(1000)]).catch(() => undefined);
      if (!answer)
        continue;
      const id = answer[0].slice(answer[0].lastIndexOf(' ') + 1);
      found.push(`${buildNames.get(id) || id}:${answer[1]}`);
    }
    return found.join(' ');
  },
  // caches: JSON: each cache of the site's origin, with the build marks
  // found in its files and how many files carry none.
  async caches() {
    return page.evaluate(async () => {
      const found = {};
      for (const name of await caches.keys()) {
        const cache = await caches.open(name);
        const marks = {};
        let unmarked = 0;
        for (const request of await cache.keys()) {
          const bytes = new Uint8Array(await (await cache.match(request)).arrayBuffer());
          const text = Array.from(bytes.subarray(Math.max(0, bytes.length - 200)),
                                  (b) => String.fromCharCode(b)).join('');
          const m = text.match(/quarryfuse-build:(\w+)/);
          if (m)
            marks[m[1]] = (marks[m[1]] || 0) + 1;
          else
            unmarked++;
        }
        found[name] = {marks, unmarked};
      }
      return JSON.stringify(found);
    });
  },
  // served: the build mark of each of the site's files as the page gets
  // it, "-" for none.
  async served() {
    return page.evaluate(async () => {
      const names = ['./', 'index.html', 'page.js', 'quarryfuse.js', 'quarryfuse.worker.js',
                     'quarryfuse.wasm', 'quarryfuse.css', 'quarryfuse.webmanifest', 'sw.js',
                     'quarryfuse.svg', 'icon-192.png'];
      const marks = [];
      for (const name of names) {
        const bytes = new Uint8Array(await (await fetch(name)).arrayBuffer());
        const text = Array.from(bytes.subarray(Math.max(0, bytes.length - 200)),
                                (b) => String.fromCharCode(b)).join('');
        const m = text.match(/quarryfuse-build:(\w+)/);
        marks.push(`${name}=${m ? m[1] : '-'}`);
      }
      return marks.join(' ');
    });
  },
  // tall: the page made taller than the window, so that a key left to the
  // browser scrolls it; scrolled: how far it is scrolled, in CSS pixels.
  async tall() {
    await page.evaluate(() => {
      const below = document.createElement('div');
      below.style.height = '300vh';
      document.body.appendChild(below);
    });
    return '';
  },
  // inner: the height of the page's window, in CSS pixels.
  async inner() { return String(await page.evaluate(() => window.innerHeight)); },
  async scrolled() { return String(await page.evaluate(() => window.scrollY)); },
  // loads: how many pages this tab has loaded.
  async loads() { return String(loads); },
  async asked() { return host.asked.join(' '); },
  // forbidden: what the page's Content-Security-Policy refuses of what it
  // forbids, tried from the page: code from a string, a script from another
  // host, a script and a style written into the page, a fetch from another
  // host.
  async forbidden() {
    const other = http.createServer((request, response) => {
      response.writeHead(200, {'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/javascript',
                               'Cross-Origin-Resource-Policy': 'cross-origin'});
      response.end('// answer\n');
    });
    await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
    const elsewhere = `http://localhost:${other.address().port}/`;
    try {
      return await page.evaluate(async (elsewhere) => {
        const tried = [];
        const ran = (what) => document.documentElement.dataset[what] === 'ran';
        try {
          setTimeout('document.documentElement.dataset.timer = "ran";', 0);
        } catch (e) {
          // refused at once
        }
        // a timer of the same delay, set after it, runs after it
        await new Promise((resolve) => setTimeout(resolve, 0));
        tried.push(ran('timer') ? 'string=allowed' : 'string=refused');
        const away = document.createElement('script');
        away.src = elsewhere + 'script.js';
        const loaded = new Promise((resolve) => {
          away.onload = () => resolve('allowed');
          away.onerror = () => resolve('refused');
        });
        document.head.appendChild(away);
        tried.push('elsewhere=' + await loaded);
        const script = document.createElement('script');
        script.textContent = 'document.documentElement.dataset.written = "ran";';
        document.body.appendChild(script);
        tried.push(document.documentElement.dataset.written ? 'script=allowed' : 'script=refused');
        const style = document.createElement('style');
        style.textContent = '#status { outline: 7px solid red; }';
        document.head.appendChild(style);
        await new Promise((resolve) => requestAnimationFrame(resolve));
        tried.push(getComputedStyle(document.getElementById('status')).outlineWidth === '7px'
          ? 'style=allowed' : 'style=refused');
        try {
          await (await fetch(elsewhere)).text();
          tried.push('fetch=allowed');
        } catch (e) {
          tried.push('fetch=refused');
        }
        return tried.join(' ');
      }, elsewhere);
    } finally {
      other.close();
    }
  },
};

await answer(commands);
await browser.close();
if (host.server && host.server.listening)
  host.server.close();

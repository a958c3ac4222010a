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
//   tap X Y MS                 a finger on the pixel so long (touch)
//   grab FILE                  the canvas as 400 x 400 RGB bytes into FILE
//   shot FILE                  the whole page as a PNG, as the player sees it
//   text SELECTOR              the element's text, or "hidden"
//   button SELECTOR            a left click on the element, as a player's
//   scale                      CSS pixels per game pixel, and the canvas box
//   away MS                    the window minimized so long, then back (Chromium)
//   phone upright|sideways     a 390 x 844 touch screen at 3 device pixels a CSS pixel
//   touch X Y / lift           a finger down on the pixel, and up again
//   slide X Y                  the finger on to the pixel
//   offline on|off             the browser without a network, or with it again
//   reload                     the page loaded again
//   width                      how wide the page is, in CSS pixels
//   manifest                   the web app manifest as the browser reads it, as JSON
//   icon PATH                  WIDTHxHEIGHT of a PNG of the site, as the browser loads it
//   second X Y / lift2         a second finger down on the pixel, and up again
//   tapon SELECTOR             a finger's tap on the middle of the element
//   runs Y                     the lengths in device pixels of the runs of one colour
//                              along game row Y, as the screen shows them
//   quit
//
// BROWSER webkit or webkit-stock: WebKit, through webkit.mjs, which
// answers the commands that make sense there and "point X Y" for the
// test's X input.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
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

// serve: the site, with the clock of the game's worker fixed.
function serve(isolate) {
  const handler = siteServer(site, {isolate}).listeners('request')[0];
  const server = http.createServer((request, response) => {
    const wrapped = fakeTime && request.url.split('?')[0] === '/quarryfuse.worker.js';
    if (!wrapped)
      return handler(request, response);
    const clock = `{const offset=${fakeTime * 1000}-Date.now(),now=Date.now;` +
                  `Date.now=()=>now()+offset;}\n`;
    const headers = {'Content-Type': 'text/javascript', 'Cache-Control': 'no-cache'};
    if (isolate) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers);
    response.end(clock + fs.readFileSync(path.join(site, 'quarryfuse.worker.js'), 'utf8'));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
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

// launch: BROWSER is chromium, firefox, or firefox-without-workers: one that
// refuses service workers, as some private windows do.
function launch() {
  if (browserName.startsWith('firefox'))
    return puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                             headless: true, protocol: 'webDriverBiDi',
                             extraPrefsFirefox: browserName === 'firefox-without-workers'
                               ? {'dom.serviceWorkers.enabled': false} : {}});
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

const browser = await launch();
const page = await browser.newPage();
await page.setViewport({width: 800, height: 600});
page.on('console', (m) => process.stderr.write(`page: ${m.text()}\n`));
page.on('pageerror', (e) => process.stderr.write(`page error: ${e.message}\n`));
let server = null;
let finger = null;
let secondFinger = null;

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
  async icon(name) {
    const response = await page.goto(new URL(name, page.url()).href);
    const png = PNG.sync.read(Buffer.from(await response.buffer()));
    await page.goBack();
    if (response.status() >= 400)
      throw new Error(`${name}: status ${response.status()}`);
    return `${png.width}x${png.height}`;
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
    await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'minimized'}});
    await sleep(Number(ms));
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
};

await answer(commands);
await browser.close();
if (server)
  server.close();

// web-hands.mjs WEB_DIR ROUNDS CLICKS NAME=SITE...: release to painted
// picture for a player's hand patterns, in headless Chromium and Firefox,
// for each site given (the game's, the floor's, another build's), side by
// side in one run: each round loads every site once in each browser, in
// turn, and plays every pattern on it with CLICKS right clicks, each on a
// cell of its own. Prints a table a browser: median, 90th percentile and
// maximum from each release to the first picture in the canvas that
// shows its cell flagged (painted green, by the game and the floor alike),
// and the clicks whose picture never came (or came before the click);
// then, for each series, its first and last click's wait in each round,
// since a series that falls behind shows it in its last click.
//
// The hand: a glide of moves every 8 ms onto the cell, a rest, a random
// delay of 0 to 10 ms before the press (so that the library's 10 ms tick
// never locks to the bench's rhythm), the hold, with a 1 pixel drift
// halfway through where the pattern says, and the release. Series keep
// their pace from the first click's start, whatever the browser's own
// delays. Every input goes through the browser, as a player's; the page
// and its painter are watched from inside, for timing only.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const GLIDE_STEP_MS = 8;
const JITTER_MS = 10;        // the library's tick
const SETTLE_MS = 3000;      // a picture later than this after the last click is lost
const CELL_STRIDE = 7;       // cells apart from one click to the next (prime to 400)

export const PATTERNS = [
  {name: 'rested 100 ms, held 80 ms', glide: 80, rest: 100, hold: 80},
  {name: 'rested 100 ms, held 80 ms, 1 px drift', glide: 80, rest: 100, hold: 80, drift: true},
  {name: 'rested 20 ms, held 60 ms', glide: 80, rest: 20, hold: 60},
  {name: 'rested 20 ms, held 60 ms, 1 px drift', glide: 80, rest: 20, hold: 60, drift: true},
  {name: 'series, 5 clicks a second, drift', rate: 5, drift: true},
  {name: 'series, 10 clicks a second, drift', rate: 10, drift: true},
  {name: 'series, 15 clicks a second, drift', rate: 15, drift: true},
  {name: 'taps: press and release together, rested 100 ms', glide: 80, rest: 100, hold: 0},
  {name: 'taps: press and release together, rested 20 ms', glide: 80, rest: 20, hold: 0},
  {name: 'taps, 10 a second', rate: 10, rest: 10, hold: 0},
];

// A series' click in its period: the glide, then the hold (none for a
// series of taps); the rest of the period between the release and the
// next glide.
const SERIES_GLIDE = 0.4, SERIES_HOLD = 0.3;

// watchPage: runs in the page before its own scripts: each release's
// time, and the painter's notes of each cell's first flagged picture.
function watchPage() {
  window.bench = {releases: [], painted: {}};
  addEventListener('pointerup', (e) => {
    window.bench.releases.push(performance.timeOrigin + e.timeStamp);
  }, true);
  new BroadcastChannel('quarryfuse-bench').onmessage = (e) => {
    for (const [cell, at] of e.data)
      window.bench.painted[cell] = at;
  };
}

// watchPainter: runs in the painter before its own script: every picture
// it puts into the canvas is looked at, and each cell that first shows
// green in one is told to the page, with the time (ms since the epoch,
// which the page's and the workers' clocks share). A cell counts as green
// when any of its four corners is, since the library's pointer may cover
// some of them.
function watchPainter() {
  const channel = new BroadcastChannel('quarryfuse-bench');
  const seen = new Uint8Array(400);
  const put = OffscreenCanvasRenderingContext2D.prototype.putImageData;
  const green = (d, i) => d[i] < 8 && Math.abs(d[i + 1] - 200) < 8 && d[i + 2] < 8;
  OffscreenCanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    put.call(this, image, ...rest);
    const now = performance.timeOrigin + performance.now();
    const d = image.data, w = image.width;
    const found = [];
    for (let cell = 0; cell < 400; cell++) {
      if (seen[cell])
        continue;
      const x = (cell % 20) * 20, y = Math.floor(cell / 20) * 20;
      for (const [dx, dy] of [[2, 2], [17, 2], [2, 17], [17, 17]])
        if (green(d, ((y + dy) * w + x + dx) * 4)) {
          seen[cell] = 1;
          found.push([cell, now]);
          break;
        }
    }
    if (found.length)
      channel.postMessage(found);
  };
}

// watchedCopy: the site, copied with the watcher before its painter.
function watchedCopy(root) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quarryfuse-hands-'));
  fs.cpSync(root, copy, {recursive: true});
  const painter = path.join(copy, 'painter.js');
  fs.writeFileSync(painter, `(${watchPainter})();\n` + fs.readFileSync(painter));
  return copy;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
const sleepUntil = (t) => sleep(t - performance.now());

// random: the same delays in every run, from a fixed seed.
function randomFrom(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

function launch(name, puppeteer) {
  if (name === 'firefox')
    return puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                             headless: true, protocol: 'webDriverBiDi'});
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// hand: one click of the pattern from one place to the cell's middle;
// series give the time their click starts.
async function hand(page, pattern, from, to, random, start) {
  const period = pattern.rate ? 1000 / pattern.rate : 0;
  const glide = pattern.rate ? period * SERIES_GLIDE : pattern.glide;
  const hold = pattern.hold ?? period * SERIES_HOLD;
  const t0 = start === undefined ? performance.now() : start;
  const steps = Math.max(1, Math.round(glide / GLIDE_STEP_MS));
  for (let k = 1; k <= steps; k++) {
    await page.mouse.move(from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps);
    await sleepUntil(t0 + k * glide / steps);
  }
  await sleep((pattern.rest || 0) + random() * JITTER_MS);
  if (!hold) {
    await Promise.all([page.mouse.down({button: 'right'}), page.mouse.up({button: 'right'})]);
    return;
  }
  const pressed = performance.now();
  await page.mouse.down({button: 'right'});
  if (pattern.drift) {
    await sleepUntil(pressed + hold / 2);
    await page.mouse.move(to.x + 1, to.y);
  }
  await sleepUntil(pressed + hold);
  await page.mouse.up({button: 'right'});
}

// play: every pattern on one page of the site; each click's wait in ms,
// null where its picture never came.
// A start whose first picture has not come in 30 s is told and tried again
// in a new page; the waits are the clicks'.
const START_MS = 30000, STARTS = 3;

async function open(browser, port) {
  for (let tries = 1; ; tries++) {
    const page = await browser.newPage();
    await page.setViewport({width: 800, height: 600});
    await page.evaluateOnNewDocument(watchPage);
    await page.goto(`http://127.0.0.1:${port}/`);
    try {
      return {page, canvas: await page.waitForSelector('#screen:not([hidden])', {timeout: START_MS})};
    } catch (e) {
      process.stderr.write(`a start on port ${port} showed no picture in ${START_MS / 1000} s\n`);
      await page.close();
      if (tries === STARTS)
        throw e;
    }
  }
}

async function play(browser, port, clicks, random) {
  const {page, canvas} = await open(browser, port);
  const box = await canvas.boundingBox();
  const scale = box.width / 400;
  const middle = (cell) => ({x: box.x + ((cell % 20) * 20 + 10) * scale,
                             y: box.y + (Math.floor(cell / 20) * 20 + 10) * scale});
  // The game's title waits for a key; the floor shows its ground at once.
  await sleep(500);
  await page.keyboard.press('Enter', {delay: 80});
  await sleep(500);
  let cell = 0, from = {x: box.x + 5, y: box.y + 5};
  await page.mouse.move(from.x, from.y);
  const waits = {};
  for (const pattern of PATTERNS) {
    const cells = [];
    const before = await page.evaluate(() => window.bench.releases.length);
    const start = performance.now();
    for (let i = 0; i < clicks; i++) {
      cell = (cell + CELL_STRIDE) % 400;
      const to = middle(cell);
      await hand(page, pattern, from, to, random, pattern.rate ? start + i * 1000 / pattern.rate : undefined);
      if (pattern.rate)
        await sleepUntil(start + (i + 1) * 1000 / pattern.rate);
      from = pattern.drift ? {x: to.x + 1, y: to.y} : to;
      cells.push(cell);
    }
    const seconds = (performance.now() - start) / 1000;
    const end = Date.now() + SETTLE_MS;
    while (Date.now() < end &&
           !await page.evaluate((list) => list.every((c) => c in window.bench.painted), cells))
      await sleep(20);
    const notes = await page.evaluate(() => window.bench);
    const releases = notes.releases.slice(before, before + clicks);
    waits[pattern.name] = {
      rate: clicks / seconds,
      // A cell shown flagged before its release is another click's
      // picture (the floor's, let go at the place the pointer moved on to).
      waits: cells.map((c, i) => (notes.painted[c] >= releases[i] ? notes.painted[c] - releases[i] : null)),
    };
  }
  await page.close();
  return waits;
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function cellText(values) {
  const got = values.filter((v) => v !== null).sort((a, b) => a - b);
  const lost = values.length - got.length;
  if (!got.length)
    return `all ${lost} lost`;
  return `${quantile(got, 0.5).toFixed(1)} / ${quantile(got, 0.9).toFixed(1)} / ` +
         `${got[got.length - 1].toFixed(1)} / ${lost}`;
}

export async function hands(webDir, sites, rounds, clicks, browsers = ['chromium', 'firefox']) {
  const require = createRequire(path.join(webDir, 'package.json'));
  const puppeteer = require('puppeteer-core');
  const {siteServer} = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);
  const names = Object.keys(sites);
  const copies = {}, servers = {};
  for (const name of names) {
    copies[name] = watchedCopy(sites[name]);
    servers[name] = siteServer(copies[name]);
    await new Promise((resolve) => servers[name].listen(0, '127.0.0.1', resolve));
  }
  const lines = [];
  for (const browserName of browsers) {
    const seen = {};
    for (const name of names)
      seen[name] = Object.fromEntries(PATTERNS.map((p) => [p.name, {waits: [], rate: [], ends: []}]));
    const browser = await launch(browserName, puppeteer);
    for (let round = 0; round < rounds; round++)
      for (let k = 0; k < names.length; k++) {
        const name = names[(k + round) % names.length];
        const played = await play(browser, servers[name].address().port, clicks,
                                  randomFrom(round * 7919 + k));
        for (const [pattern, r] of Object.entries(played)) {
          seen[name][pattern].waits.push(...r.waits);
          seen[name][pattern].rate.push(r.rate);
          seen[name][pattern].ends.push([r.waits[0], r.waits[r.waits.length - 1]]);
        }
      }
    await browser.close();
    const table = lines.length;
    lines.push('', `${browserName}: release to the picture in the canvas, ms: median / 90th percentile / ` +
                   `maximum / lost, ${rounds * clicks} clicks each`);
    lines.push(`| hand pattern | ${names.join(' | ')} |`);
    lines.push(`|---|${names.map(() => '---|').join('')}`);
    for (const pattern of PATTERNS) {
      const rate = seen[names[0]][pattern.name].rate;
      const pace = pattern.rate ? ` (${(rate.reduce((a, b) => a + b, 0) / rate.length).toFixed(1)} a second)` : '';
      lines.push(`| ${pattern.name}${pace} | ` +
                 names.map((name) => cellText(seen[name][pattern.name].waits)).join(' | ') + ' |');
    }
    const wait = (v) => (v === null ? 'lost' : v.toFixed(1));
    lines.push('', `${browserName}: a series' first and last click in each round, ms`);
    lines.push(`| series | ${names.join(' | ')} |`);
    lines.push(`|---|${names.map(() => '---|').join('')}`);
    for (const pattern of PATTERNS.filter((p) => p.rate))
      lines.push(`| ${pattern.name} | ` + names.map((name) =>
        seen[name][pattern.name].ends.map(([a, b]) => `${wait(a)}, ${wait(b)}`).join('; ')).join(' | ') + ' |');
    process.stdout.write(lines.slice(table).join('\n') + '\n');
  }
  for (const name of names) {
    servers[name].close();
    fs.rmSync(copies[name], {recursive: true});
  }
  return lines;
}

// Run as a script: web-hands.mjs WEB_DIR ROUNDS CLICKS NAME=SITE...
if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [webDir, rounds, clicks, ...named] = process.argv.slice(2);
  const sites = Object.fromEntries(named.map((n) => [n.slice(0, n.indexOf('=')), n.slice(n.indexOf('=') + 1)]));
  await hands(webDir, sites, Number(rounds), Number(clicks));
}

// web.mjs WEB_DIR GAME_SITE FLOOR_SITE [RUNS [OTHER_SITE]]: the player's
// waits for the web build in headless Chromium, beside the floor program
// built the same way, in one run, alternating: navigation to the first
// title picture, click to picture, how busy the page's main thread is
// during play (the browser's own count of its tasks' time, over a sweep
// of the pointer and a click), and the bytes of each site gzip'd. Prints
// a table; then release to picture for a player's hand patterns in
// Chromium and Firefox (web-hands.mjs), with another build's site beside
// them where one is given.
//
// The page is watched from inside for timing only. Each site is served
// from a copy whose painter (the worker that draws the canvas) starts with
// a watcher: it notes when the pictures it puts into the canvas first show
// the title's ground colour, when the game's board shows after the title's
// key (the floor has no title to leave), and when the clicked cell turns
// green after the button's release, then the animation frame that shows
// it. A script added before the page's own notes the release. The click
// itself comes through the browser, as a player's.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const [webDir, gameSite, floorSite, runsArg, otherSite] = process.argv.slice(2);
const runs = Number(runsArg || 20);
const require = createRequire(path.join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const {siteServer} = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);

const CELL = {x: 5, y: 5};  // the cell clicked, in cells of 20 pixels
const HAND_ROUNDS = 3, HAND_CLICKS = 40;  // each hand pattern: 120 clicks a site
const SWEEP_MOVES = 100;    // moves of the pointer before the click

// watch: runs in the page before its own scripts.
function watch() {
  window.bench = {release: 0};
  addEventListener('pointerup', (e) => { window.bench.release = performance.timeOrigin + e.timeStamp; }, true);
}

// watchPaints: runs in the painter before its own script. Times are in ms
// since the epoch, which the page's and the worker's clocks share.
function watchPaints(cell) {
  self.bench = {title: 0, board: 0, painted: 0, shown: 0};
  const near = (d, i, r, g, b) => Math.abs(d[i] - r) < 8 && Math.abs(d[i + 1] - g) < 8 &&
                                  Math.abs(d[i + 2] - b) < 8;
  const put = OffscreenCanvasRenderingContext2D.prototype.putImageData;
  OffscreenCanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    put.call(this, image, ...rest);
    const now = performance.timeOrigin + performance.now();
    // Above and left of the pointer's tip, which the game draws over the cell.
    const inside = ((cell.y * 20 + 3) * image.width + cell.x * 20 + 3) * 4;
    if (!self.bench.title && near(image.data, 0, 0, 64, 0))
      self.bench.title = now;
    if (self.bench.title && !self.bench.board && near(image.data, inside, 128, 128, 128))
      self.bench.board = now;
    if (!self.bench.painted && near(image.data, inside, 0, 200, 0)) {
      self.bench.painted = now;
      requestAnimationFrame(() => { self.bench.shown = performance.timeOrigin + performance.now(); });
    }
  };
}

// watchedCopy: the site, copied with the watcher before its painter.
function watchedCopy(root) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quarryfuse-bench-'));
  fs.cpSync(root, copy, {recursive: true});
  const painter = path.join(copy, 'painter.js');
  fs.writeFileSync(painter, `(${watchPaints})(${JSON.stringify(CELL)});\n` + fs.readFileSync(painter));
  return copy;
}

async function serve(root) {
  const server = siteServer(root);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// painterOf: the page's painter, once it runs.
async function painterOf(page) {
  for (;;) {
    const painter = page.workers().find((worker) => worker.url().endsWith('/painter.js'));
    if (painter)
      return painter;
    await sleep(5);
  }
}

// until: waits for the painter's notes to pass the test; false after the
// time given.
async function until(painter, test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const notes = await painter.evaluate(() => self.bench);
    if (notes && test(notes))
      return true;
    await sleep(5);
  }
  return false;
}

// once: one navigation and one right click; the two waits in ms.
async function once(browser, port, title) {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 600});
  await page.evaluateOnNewDocument(watch);
  await page.goto(`http://127.0.0.1:${port}/`);
  const painter = await painterOf(page);
  if (!await until(painter, (notes) => notes.title > 0, 30000))
    throw new Error('no title picture in 30 s');
  const start = await painter.evaluate(() => self.bench.title) - await page.evaluate(() => performance.timeOrigin);
  if (title) {
    await page.keyboard.press('Enter', {delay: 80});
    if (!await until(painter, (notes) => notes.board > 0, 10000))
      throw new Error('no board in 10 s after the title\'s key');
  }
  const box = await (await page.$('#screen')).boundingBox();
  // The page's main thread during play: the pointer swept over the board,
  // a move every 10 ms as a mouse gives them, then the click below.
  const before = await page.metrics();
  const from = Date.now();
  for (let step = 0; step < SWEEP_MOVES; step++) {
    const at = step % 400;
    await page.mouse.move(box.x + at + 0.5, box.y + (at * 7) % 400 + 0.5);
    await sleep(10);
  }
  // The pointer rests on the cell before the press, as a player's does
  // (the hand patterns below try shorter rests, drifts and series).
  await page.mouse.move(box.x + CELL.x * 20 + 10, box.y + CELL.y * 20 + 10);
  await sleep(100);
  await page.mouse.down({button: 'right'});
  await sleep(80);
  await page.mouse.up({button: 'right'});
  // A click whose picture never comes is counted apart, not waited for.
  const shown = await until(painter, (notes) => notes.shown > 0, 3000);
  const after = await page.metrics();
  const busy = (after.TaskDuration - before.TaskDuration) * 1000 / ((Date.now() - from) / 1000);
  const release = await page.evaluate(() => window.bench.release);
  const notes = await painter.evaluate(() => self.bench);
  await page.close();
  return {title: start, busy, painted: shown ? notes.painted - release : null,
          click: shown ? notes.shown - release : null};
}

function gzipped(root) {
  return fs.readdirSync(root).reduce((sum, name) =>
    sum + zlib.gzipSync(fs.readFileSync(path.join(root, name)), {level: 9}).length, 0);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const copies = {game: watchedCopy(gameSite), floor: watchedCopy(floorSite)};
const servers = {game: await serve(copies.game), floor: await serve(copies.floor)};
const seen = {game: {title: [], busy: [], painted: [], click: [], lost: 0},
              floor: {title: [], busy: [], painted: [], click: [], lost: 0}};
for (let i = 0; i < runs; i++)
  for (const which of i % 2 ? ['floor', 'game'] : ['game', 'floor']) {
    const r = await once(browser, servers[which].address().port, which === 'game');
    seen[which].title.push(r.title);
    seen[which].busy.push(r.busy);
    if (r.click === null)
      seen[which].lost++;
    else {
      seen[which].painted.push(r.painted);
      seen[which].click.push(r.click);
    }
  }
await browser.close();
for (const server of Object.values(servers))
  server.close();
for (const copy of Object.values(copies))
  fs.rmSync(copy, {recursive: true});

const rows = [
  ['navigation to the title picture (ms, median)', median(seen.game.title), median(seen.floor.title)],
  ['click to picture in the canvas (ms, median)', median(seen.game.painted), median(seen.floor.painted)],
  ['click to the frame that shows it (ms, median)', median(seen.game.click), median(seen.floor.click)],
  ['the page\'s main thread busy during play (ms a second, median)', median(seen.game.busy),
   median(seen.floor.busy)],
  ['site gzip\'d (bytes)', gzipped(gameSite), gzipped(floorSite)],
];
const lost = `clicks with no picture within 3 s: game ${seen.game.lost}, floor ${seen.floor.lost}`;
console.log(`Web build in headless Chromium, ${runs} runs each, alternating`);
console.log('| wait | game | floor | ratio | game - floor |');
console.log('|---|---|---|---|---|');
for (const [what, game, floor] of rows)
  console.log(`| ${what} | ${game.toFixed(1)} | ${floor.toFixed(1)} | ${(game / floor).toFixed(2)} | ${(game - floor).toFixed(1)} |`);
console.log(lost);

const {hands} = await import('./web-hands.mjs');
await hands(webDir, {game: gameSite, floor: floorSite, ...(otherSite ? {other: otherSite} : {})},
            HAND_ROUNDS, HAND_CLICKS);

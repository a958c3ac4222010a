// web.mjs WEB_DIR GAME_SITE FLOOR_SITE [RUNS]: the player's waits for the
// web build in headless Chromium, beside the floor program built the same
// way, in one run, alternating: navigation to the first title picture,
// click to picture, and the bytes of each site gzip'd. Prints a table.
//
// The page is watched from inside for timing only: a script added before
// the page's own notes when the canvas first shows the title's ground
// colour, when the game's board shows after the title's key (the floor has
// no title to leave), and when the clicked cell turns green after the
// button's release. The click itself comes through the browser, as a player's.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const [webDir, gameSite, floorSite, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 20);
const require = createRequire(path.join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const {siteServer} = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);

const CELL = {x: 5, y: 5};  // the cell clicked, in cells of 20 pixels

// watch: runs in the page before its own scripts.
function watch(cell) {
  window.bench = {title: 0, board: 0, release: 0, shown: 0};
  const near = (d, r, g, b) => Math.abs(d[0] - r) < 8 && Math.abs(d[1] - g) < 8 && Math.abs(d[2] - b) < 8;
  addEventListener('pointerup', (e) => { window.bench.release = e.timeStamp; window.bench.shown = 0; }, true);
  function look(now) {
    const canvas = document.getElementById('screen');
    if (canvas && !canvas.hidden) {
      const context = canvas.getContext('2d');
      if (!window.bench.title && near(context.getImageData(0, 0, 1, 1).data, 0, 64, 0))
        window.bench.title = now;
      // Above and left of the pointer's tip, which the game draws over the cell.
      const inside = context.getImageData(cell.x * 20 + 3, cell.y * 20 + 3, 1, 1).data;
      if (window.bench.title && !window.bench.board && near(inside, 128, 128, 128))
        window.bench.board = now;
      if (window.bench.release && !window.bench.shown && near(inside, 0, 200, 0))
        window.bench.shown = now;
    }
    requestAnimationFrame(look);
  }
  requestAnimationFrame(look);
}

async function serve(root) {
  const server = siteServer(root);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// once: one navigation and one right click; the two waits in ms.
async function once(browser, port, title) {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 600});
  await page.evaluateOnNewDocument(watch, CELL);
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => window.bench.title > 0, {timeout: 30000});
  const start = await page.evaluate(() => window.bench.title);
  if (title) {
    await page.keyboard.press('Enter', {delay: 80});
    await page.waitForFunction(() => window.bench.board > 0, {timeout: 10000});
  }
  const box = await (await page.$('#screen')).boundingBox();
  // The pointer rests on the cell before the press, as a player's does:
  // the library holds a press that comes with its move until the pointer
  // has rested 50 ms, and that wait is not the click's.
  await page.mouse.move(box.x + CELL.x * 20 + 10, box.y + CELL.y * 20 + 10);
  await sleep(100);
  await page.mouse.down({button: 'right'});
  await sleep(80);
  await page.mouse.up({button: 'right'});
  // A click whose picture never comes is counted apart, not waited for.
  const shown = await page.waitForFunction(() => window.bench.shown > 0, {timeout: 3000})
    .then(() => true, () => false);
  const click = shown ? await page.evaluate(() => window.bench.shown - window.bench.release) : null;
  await page.close();
  return {title: start, click};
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
const servers = {game: await serve(gameSite), floor: await serve(floorSite)};
const seen = {game: {title: [], click: [], lost: 0}, floor: {title: [], click: [], lost: 0}};
for (let i = 0; i < runs; i++)
  for (const which of i % 2 ? ['floor', 'game'] : ['game', 'floor']) {
    const r = await once(browser, servers[which].address().port, which === 'game');
    seen[which].title.push(r.title);
    if (r.click === null)
      seen[which].lost++;
    else
      seen[which].click.push(r.click);
  }
await browser.close();
for (const server of Object.values(servers))
  server.close();

const rows = [
  ['navigation to the title picture (ms, median)', median(seen.game.title), median(seen.floor.title)],
  ['click to picture (ms, median)', median(seen.game.click), median(seen.floor.click)],
  ['site gzip\'d (bytes)', gzipped(gameSite), gzipped(floorSite)],
];
const lost = `clicks with no picture within 3 s: game ${seen.game.lost}, floor ${seen.floor.lost}`;
console.log(`Web build in headless Chromium, ${runs} runs each, alternating`);
console.log('| wait | game | floor | ratio | game - floor |');
console.log('|---|---|---|---|---|');
for (const [what, game, floor] of rows)
  console.log(`| ${what} | ${game.toFixed(1)} | ${floor.toFixed(1)} | ${(game / floor).toFixed(2)} | ${(game - floor).toFixed(1)} |`);
console.log(lost);

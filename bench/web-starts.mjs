// web-starts.mjs WEB_DIR SITE STARTS [firefox|chromium]: starts the game
// STARTS times in a headless browser (Firefox ESR unless told), each start
// a browser of its own on a fresh profile, as every web test starts one,
// and counts the starts that never play: those that show no title within
// 30 s, and those that show the title and then never read a key. Run it
// beside busy processes on the same cores (taskset) to see how the
// start-up holds under load.
//
// Each start is a first visit: the site's service worker installs and the
// page loads once more through it; then the title (a picture of more than
// one colour, the same over two looks), Enter held as a hand holds it,
// and a changed picture within 10 s. Prints each start that went wrong,
// then a table: starts, the two kinds of start that never played, other
// errors, and the time from the navigation to the title. The host is
// scripts/web's own server.
import http from 'node:http';
import path from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const [webDir, site, startsArg, browserName = 'firefox'] = process.argv.slice(2);
const require = createRequire(path.join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const {PNG} = require('pngjs');
const {siteServer} = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);

const TITLE_MS = 30000;   // navigation to title, under load
const KEY_MS = 10000;     // Enter to a changed picture
const HOLD_MS = 60;
const LOOK_MS = 100;      // between two looks at the canvas
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const server = siteServer(site);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

function launch() {
  if (browserName === 'firefox')
    return puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                             headless: true, protocol: 'webDriverBiDi'});
  return puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                           args: ['--no-sandbox', '--disable-gpu', '--no-first-run']});
}

// colourful: whether the PNG has more than one colour.
function colourful(png) {
  const data = PNG.sync.read(png).data;
  for (let i = 4; i < data.length; i += 4)
    if (data.readUInt32BE(i) !== data.readUInt32BE(0))
      return true;
  return false;
}

// until: the first picture of the shown canvas for which test holds, or
// null once ms have passed.
async function until(page, ms, test) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const shown = await page.$('#screen:not([hidden])');
    if (shown) {
      const picture = Buffer.from(await shown.screenshot({type: 'png'}));
      if (test(picture))
        return picture;
    }
    await sleep(LOOK_MS);
  }
  return null;
}

// once: one start: its kind ('played', 'no title', 'no key' or 'error'),
// what went wrong, and the navigation to the title in ms.
async function once() {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const began = Date.now();
    await page.goto(url);
    let last = null;
    const title = await until(page, TITLE_MS, (p) => {
      const same = last !== null && p.equals(last);
      last = p;
      return same && colourful(p);
    });
    const titleMs = Date.now() - began;
    if (!title) {
      const said = await page.$eval('#status', (e) => e.textContent);
      return {kind: 'no title', what: `no title after ${TITLE_MS} ms; the page says "${said}"`};
    }
    await page.keyboard.down('Enter');
    await sleep(HOLD_MS);
    await page.keyboard.up('Enter');
    if (!await until(page, KEY_MS, (p) => !p.equals(title)))
      return {kind: 'no key', what: `the title, and Enter never read in ${KEY_MS} ms`, titleMs};
    return {kind: 'played', titleMs};
  } catch (error) {
    return {kind: 'error', what: error.message};
  } finally {
    await browser.close();
  }
}

const starts = Number(startsArg);
const count = {'played': 0, 'no title': 0, 'no key': 0, 'error': 0};
const titles = [];
for (let i = 1; i <= starts; i++) {
  const {kind, what, titleMs} = await once();
  count[kind]++;
  if (titleMs !== undefined)
    titles.push(titleMs);
  if (what)
    console.log(`start ${i}: ${kind}: ${what}`);
}
titles.sort((a, b) => a - b);
const at = (q) => (titles.length ? titles[Math.min(titles.length - 1, Math.floor(q * titles.length))] : '-');
console.log('| browser | starts | no title in 30 s | title, then no key read | other errors | ' +
            'navigation to title: median / 90th percentile / maximum |');
console.log('| --- | --- | --- | --- | --- | --- |');
console.log(`| ${browserName} | ${starts} | ${count['no title']} | ${count['no key']} | ${count.error} | ` +
            `${at(0.5)} / ${at(0.9)} / ${at(1)} ms |`);
server.close();
process.exit(0);

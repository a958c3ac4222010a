// lighthouse.mjs WEB_DIR GAME_SITE FLOOR_SITE [RUNS]: Lighthouse's own audit
// of the web build, beside the floor program's site built the same way,
// each served as a host must serve it (the isolation headers, compressed).
// Lighthouse's default settings: a phone, its processor slowed four times,
// a throttled network. Runs each RUNS times (3 by default), alternating,
// and prints the median of each figure as a table.
//
// Lighthouse comes from npm at the version bench/lighthouse/package-lock.json
// pins (scripts/bench installs it); the browser is Debian's Chromium.
import path from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL, fileURLToPath} from 'node:url';

const [webDir, gameSite, floorSite, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 3);
const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, 'lighthouse', 'package.json'));
const lighthouse = (await import(pathToFileURL(require.resolve('lighthouse')).href)).default;
const chromeLauncher = await import(pathToFileURL(require.resolve('chrome-launcher')).href);
const {siteServer} = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);

const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const TIMES = ['first-contentful-paint', 'largest-contentful-paint', 'speed-index', 'interactive',
               'total-blocking-time'];

async function serve(root) {
  const server = siteServer(root);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

// audit: one Lighthouse run on a fresh browser; the figures it gives.
async function audit(port) {
  const chrome = await chromeLauncher.launch({
    chromePath: '/usr/bin/chromium',
    chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  try {
    const {lhr} = await lighthouse(`http://127.0.0.1:${port}/`,
                                   {port: chrome.port, output: 'json', logLevel: 'error'});
    const figures = {};
    for (const category of CATEGORIES)
      figures[category] = Math.round(lhr.categories[category].score * 100);
    for (const time of TIMES)
      figures[time] = lhr.audits[time].numericValue;
    figures['main-thread work'] = lhr.audits['mainthread-work-breakdown'].numericValue;
    figures['longest task'] = Math.max(0, ...(lhr.audits['long-tasks'].details?.items || [])
      .map((task) => task.duration));
    return figures;
  } finally {
    await chrome.kill();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const servers = {game: await serve(gameSite), floor: await serve(floorSite)};
const seen = {game: [], floor: []};
for (let i = 0; i < runs; i++)
  for (const which of i % 2 ? ['floor', 'game'] : ['game', 'floor'])
    seen[which].push(await audit(servers[which].address().port));
for (const server of Object.values(servers))
  server.close();

console.log(`Lighthouse ${require('lighthouse/package.json').version}, its mobile defaults, ` +
            `Debian's Chromium; ${runs} runs each, alternating, medians`);
console.log('| figure | game | floor |');
console.log('|---|---|---|');
for (const figure of Object.keys(seen.game[0])) {
  const game = median(seen.game.map((f) => f[figure]));
  const floor = median(seen.floor.map((f) => f[figure]));
  const unit = CATEGORIES.includes(figure) ? '' : ' ms';
  console.log(`| ${figure} | ${Math.round(game)}${unit} | ${Math.round(floor)}${unit} |`);
}

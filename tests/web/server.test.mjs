// The server of scripts/web serve: the site with the isolation headers and
// the right types; everything else refused with a 4xx status, after which
// it goes on serving.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import zlib from 'node:zlib';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

const {siteServer} = await import(pathToFileURL(path.join(process.env.WEB_DIR, 'serve.mjs')).href);
let server, port;

before(async () => {
  server = siteServer(process.env.SITE_DIR);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
});
after(() => server.close());

// raw: bytes as they are written to the socket, the connection left open
// for the answer; the status of the answer.
function raw(bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
    let answer = '';
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => resolve(Number(answer.split(' ')[1])));
    socket.on('error', reject);
  });
}

const site = (pathname, options) => fetch(`http://127.0.0.1:${port}${pathname}`, options);

test('serves the site isolated, each file with its type', async () => {
  const files = [
    ['/', 'text/html'],
    ['/page.js', 'text/javascript'],
    ['/quarryfuse.js', 'text/javascript'],
    ['/quarryfuse.worker.js', 'text/javascript'],
    ['/quarryfuse.wasm', 'application/wasm'],
    ['/quarryfuse.css', 'text/css'],
    ['/quarryfuse.svg', 'image/svg\\+xml'],
  ];
  for (const [pathname, type] of files) {
    const response = await site(pathname);
    assert.equal(response.status, 200, pathname);
    assert.match(response.headers.get('content-type'), new RegExp('^' + type), pathname);
    assert.equal(response.headers.get('cross-origin-opener-policy'), 'same-origin', pathname);
    assert.equal(response.headers.get('cross-origin-embedder-policy'), 'require-corp', pathname);
    await response.arrayBuffer();
  }
  const head = await site('/quarryfuse.wasm', {method: 'HEAD'});
  assert.equal(head.status, 200);
});

// Paths out of the site aim at a file beside it in the build folder, which
// a server that left its root would give away.
test('refuses what is not a plain read of the site, and goes on serving', async () => {
  const get = (target) => `GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`;
  const refusals = [
    ['a method that writes', 'POST / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n', 405],
    ['a method that removes', 'DELETE /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 405],
    ['a path out of the site', get('/../allegro/recipe'), 404],
    ['an encoded path out of the site', get('/%2e%2e/allegro/recipe'), 404],
    ['encoded slashes out of the site', get('/..%2fallegro%2frecipe'), 403],
    ['a path of the machine', get('/etc/passwd'), 404],
    ['a whole address of another host', get('http://example.invalid/../allegro/recipe'), 404],
    ['a NUL in the path', get('/index.html%00.js'), 400],
    ['a hidden file', get('/.quarryfuse'), 403],
    ['a line that is not HTTP', 'HELLO THERE\r\n\r\n', 400],
    ['a request line of garbage bytes', '\x01\x02\x03 / HTTP/1.1\r\n\r\n', 400],
    ['an oversized head', `GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(20000)}\r\n\r\n`, 431],
    ['an oversized path', `GET /${'a'.repeat(20000)} HTTP/1.1\r\nHost: x\r\n\r\n`, 431],
  ];
  for (const [what, bytes, status] of refusals) {
    assert.equal(await raw(bytes), status, what);
    const response = await site('/');
    assert.equal(response.status, 200, `serving after ${what}`);
    await response.text();
  }
});

// get: the answer's status, headers and body bytes as sent, asking with
// the headers given.
function get(pathname, headers) {
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port, path: pathname, headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

// What compresses goes out gzip'd to a client that takes it, the same bytes
// once unpacked; the rest, and every client that does not take gzip, gets
// the file as it is. Every answer varies by Accept-Encoding.
test('compresses what compresses, for clients that take gzip', async () => {
  const cases = [
    ['/', 'index.html', 'gzip, deflate, br', 'gzip'],
    ['/quarryfuse.wasm', 'quarryfuse.wasm', 'gzip', 'gzip'],
    ['/quarryfuse.js', 'quarryfuse.js', 'br;q=1, gzip;q=0.8', 'gzip'],
    ['/quarryfuse.svg', 'quarryfuse.svg', 'gzip', 'gzip'],
    ['/page.js', 'page.js', undefined, undefined],
    ['/page.js', 'page.js', 'identity', undefined],
    ['/icon-192.png', 'icon-192.png', 'gzip', undefined],
  ];
  for (const [pathname, file, accept, encoding] of cases) {
    const what = `${pathname} with ${accept}`;
    const answer = await get(pathname, accept ? {'Accept-Encoding': accept} : {});
    assert.equal(answer.status, 200, what);
    assert.equal(answer.headers['content-encoding'], encoding, what);
    assert.match(answer.headers.vary || '', /accept-encoding/i, what);
    assert.equal(answer.headers['cross-origin-embedder-policy'], 'require-corp', what);
    const body = encoding ? zlib.gunzipSync(answer.body) : answer.body;
    assert.deepEqual(body, fs.readFileSync(path.join(process.env.SITE_DIR, file)), what);
    if (encoding)
      assert.ok(answer.body.length < body.length, `${what}: smaller`);
    else
      assert.equal(Number(answer.headers['content-length']), body.length, what);
  }
  // A range, and a copy already held, come as they are.
  const range = await get('/quarryfuse.js', {'Accept-Encoding': 'gzip', Range: 'bytes=0-9'});
  assert.equal(range.status, 206);
  assert.equal(range.headers['content-encoding'], undefined);
  assert.equal(range.body.length, 10);
  const first = await get('/quarryfuse.js', {'Accept-Encoding': 'gzip'});
  const again = await get('/quarryfuse.js', {'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag});
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
});

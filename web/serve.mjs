// serve.mjs SITE [PORT]: serves the built site on 127.0.0.1 as a host for
// the game must: with the two headers that make the page cross-origin
// isolated (the game's threads need them) and the right types. GET and
// HEAD only; paths outside the site, malformed and oversized requests are
// refused, and the server goes on serving.
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import send from 'send';

export const ISOLATION_HEADERS = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// refuse: an error status with a short text. A file that fails once its
// headers are on their way can only be cut short.
function refuse(response, status, extra = {}) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', ...extra});
  response.end(http.STATUS_CODES[status] + '\n');
}

// Types worth compressing: text, scripts, WebAssembly, SVG, the manifest.
const COMPRESSIBLE = /^(text\/|application\/(javascript|wasm|json|manifest\+json)|image\/svg\+xml)/;

// compress: where the client takes gzip, the body of a whole file of a type
// that compresses goes out gzip'd, decided as the body starts; never a
// range, a HEAD, an error or a 304. Every answer says that it varies by
// Accept-Encoding, so no cache hands the gzip'd body to a client that
// cannot read it.
function compress(request, response) {
  response.setHeader('Vary', 'Accept-Encoding');
  if (request.method !== 'GET' || request.headers.range ||
      !/\bgzip\b/.test(request.headers['accept-encoding'] || ''))
    return;
  const {write, end} = response;
  let gzip = null;
  function begin() {
    if (gzip !== null)
      return gzip;
    gzip = false;
    if (response.statusCode !== 200 || response.headersSent ||
        !COMPRESSIBLE.test(response.getHeader('Content-Type') || ''))
      return gzip;
    const tag = response.getHeader('ETag');
    if (tag && !String(tag).startsWith('W/'))
      response.setHeader('ETag', 'W/' + tag);  // the same file, other bytes
    response.removeHeader('Content-Length');
    response.setHeader('Content-Encoding', 'gzip');
    gzip = zlib.createGzip();
    gzip.on('data', (chunk) => write.call(response, chunk));
    gzip.on('end', () => end.call(response));
    gzip.on('drain', () => response.emit('drain'));
    return gzip;
  }
  response.write = function (chunk, ...rest) {
    const to = begin();
    return to ? to.write(chunk) : write.call(this, chunk, ...rest);
  };
  response.end = function (chunk, ...rest) {
    const to = begin();
    if (!to)
      return end.call(this, chunk, ...rest);
    if (chunk !== undefined && typeof chunk !== 'function')
      to.end(chunk);
    else
      to.end();
    return this;
  };
}

// siteServer: an HTTP server of the files under root. isolate: send the
// isolation headers; a host without them is what the isolation fallback
// of the site is for.
export function siteServer(root, {isolate = true} = {}) {
  const server = http.createServer({maxHeaderSize: 8192}, (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      refuse(response, 405, {Allow: 'GET, HEAD'});
      return;
    }
    let pathname;
    try {
      pathname = new URL(request.url, 'http://localhost').pathname;
    } catch {
      refuse(response, 400);
      return;
    }
    compress(request, response);
    send(request, pathname, {root, index: ['index.html'], dotfiles: 'deny', etag: true})
      .on('headers', (res) => {
        if (isolate)
          for (const [name, value] of Object.entries(ISOLATION_HEADERS))
            res.setHeader(name, value);
        res.setHeader('Cross-Origin-Resource-Policy', 'same-origin');
        res.setHeader('X-Content-Type-Options', 'nosniff');
        res.setHeader('Cache-Control', 'no-cache');
      })
      .on('error', (error) => refuse(response, error.status >= 400 && error.status < 500 ? error.status : 500))
      .on('directory', () => refuse(response, 404))
      .pipe(response);
  });
  // A request that HTTP cannot read, or whose head is too large, gets its
  // refusal and the connection is closed; the server itself goes on.
  server.on('clientError', (error, socket) => {
    if (!socket.writable)
      return;
    const status = error.code === 'HPE_HEADER_OVERFLOW' ? 431 : 400;
    socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\nConnection: close\r\n\r\n`);
  });
  return server;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] || 'site');
  const port = Number(process.argv[3] || 8400);
  siteServer(root).listen(port, '127.0.0.1', () => {
    console.log(`Quarryfuse is served at http://127.0.0.1:${port}/ (Ctrl+C to stop)`);
  });
}

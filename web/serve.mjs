// serve.mjs SITE [PORT]: serves the built site on 127.0.0.1 as a host for
// the game must: with the two headers that make the page cross-origin
// isolated (the game's threads need them) and the right types. GET and
// HEAD only; paths outside the site, malformed and oversized requests are
// refused, and the server goes on serving.
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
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

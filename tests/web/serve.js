// Serves the built page (build-web/site/) on 127.0.0.1 at a free port, for the browser
// test and the CPU measurement. Files carry a validator (ETag) as usual servers give
// them, so that a conditional request for an unchanged file is answered 304 without its
// body; every request is noted in server.requests as {path, status}.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json'};

function serve(site) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : path.normalize(name));
    const answer = (status, headers) => {
      requests.push({path: name, status});
      res.writeHead(status, headers);
    };
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
      answer(404);
      res.end();
      return;
    }
    const st = fs.statSync(file);
    const tag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
    if (req.headers['if-none-match'] === tag) {
      answer(304, {ETag: tag});
      res.end();
      return;
    }
    answer(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                 'Content-Length': st.size, 'Cache-Control': 'no-cache', ETag: tag});
    fs.createReadStream(file).pipe(res);
  });
  server.requests = requests;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

module.exports = {serve};

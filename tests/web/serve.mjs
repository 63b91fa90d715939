// A static server for the web build on 127.0.0.1 only: the page's folder at /, and (for the
// tests) the end-to-end tests' folder at /e2e/ and the tests' own page helpers at /test/. Sends
// the cross-origin isolation headers, so that the page may use SharedArrayBuffer too.
//   node serve.mjs <web folder> [port]     (port 0: any free one; the chosen port is printed)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
               '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8', '.png': 'image/png'};

export function serve(webDir, port = 0) {
  const roots = {'/e2e/': path.join(here, '../e2e'), '/test/': path.join(here, 'page'), '/': webDir};
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = null;
    for (const [prefix, root] of Object.entries(roots)) {
      if (!url.pathname.startsWith(prefix)) continue;
      const rel = decodeURIComponent(url.pathname.slice(prefix.length)) || 'index.html';
      const full = path.resolve(root, rel);
      if (full.startsWith(path.resolve(root) + path.sep)) file = full;
      break;
    }
    fs.readFile(file || '', (err, data) => {
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        res.end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
        'Cache-Control': 'no-cache',
      });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [webDir, port] = process.argv.slice(2);
  if (!webDir || !fs.existsSync(path.join(webDir, 'index.html'))) {
    console.error('usage: node serve.mjs <web folder with index.html> [port]');
    process.exit(2);
  }
  const server = await serve(path.resolve(webDir), Number(port || 8640));
  console.log(`Sonoprobe: http://127.0.0.1:${server.address().port}/`);
}

// Serves a folder on 127.0.0.1 only: `node web/serve.mjs DIR [PORT]`
// (`make serve-web`). The browser tests start it on a free port. Every
// answer carries the strict policy the page is made to run under, and a
// file with a compressed copy beside it (made by web/finish.mjs) goes out
// compressed to a browser that takes it.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// The copies a browser takes, best first.
function encodings(req) {
  const accepted = String(req.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => accepted.includes(name));
}

export function serve(dir, port = 0, { policy = POLICY, compressed = false } = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'kel.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    const headers = { 'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff' };
    if (policy) headers['Content-Security-Policy'] = policy;
    let send = file, encoding = null;
    for (const [name, ext] of compressed ? encodings(req) : []) {
      if (fs.existsSync(file + ext)) {
        send = file + ext;
        encoding = name;
        break;
      }
    }
    fs.readFile(send, (err, data) => {
      if (err) {
        res.writeHead(404, { ...headers, 'Content-Type': 'text/html; charset=utf-8' })
          .end('<!doctype html><title>Not found</title>');
        return;
      }
      headers['Content-Type'] = TYPES[path.extname(file)] || 'application/octet-stream';
      headers.Vary = 'Accept-Encoding';
      if (encoding) headers['Content-Encoding'] = encoding;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2).filter((a) => a !== '--compressed');
  const dir = args[0] || 'build-web';
  const port = Number(args[1] || 8019);
  serve(dir, port, { compressed: process.argv.includes('--compressed') }).then((s) => console.log(`Kel: http://127.0.0.1:${s.address().port}/`));
}

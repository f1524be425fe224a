// Completes the browser build (`node web/finish.mjs BUILD WEB ICONS`): puts
// the page's other files beside kel.html, writes the service worker with
// the list of the page's files and a version made from their bytes, and a
// gzip and a brotli copy of each text and wasm file for servers that send
// them (web/serve.mjs does).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [build, web, icons] = process.argv.slice(2);
const STATIC = ['kel.css', 'kel-wake.js', 'kel.webmanifest'];
const ICONS = ['io.kel.Kel-32.png', 'io.kel.Kel-192.png', 'io.kel.Kel-512.png', 'io.kel.Kel-maskable-512.png',
  'io.kel.Kel.svg'];

function copyIfChanged(from, to) {
  const bytes = fs.readFileSync(from);
  if (fs.existsSync(to) && fs.readFileSync(to).equals(bytes)) return;
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.writeFileSync(to, bytes);
}

for (const f of STATIC) copyIfChanged(path.join(web, f), path.join(build, f));
for (const f of ICONS) copyIfChanged(path.join(icons, f), path.join(build, 'icons', f));

const files = ['kel.html', 'kel.js', 'kel.wasm', ...STATIC, ...ICONS.map((f) => 'icons/' + f)];
const hash = crypto.createHash('sha256');
for (const f of files) hash.update(f).update(fs.readFileSync(path.join(build, f)));
const version = hash.digest('hex').slice(0, 16);
const worker = fs.readFileSync(path.join(web, 'sw.js'), 'utf8')
  .replace('@VERSION@', version).replace('@FILES@', JSON.stringify(files));
fs.writeFileSync(path.join(build, 'sw.js'), worker);

for (const f of [...files, 'sw.js'].filter((n) => !n.endsWith('.png'))) {
  const bytes = fs.readFileSync(path.join(build, f));
  fs.writeFileSync(path.join(build, f + '.gz'), zlib.gzipSync(bytes, { level: 9 }));
  fs.writeFileSync(path.join(build, f + '.br'), zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}
console.log(`kel: the page's files, version ${version}`);

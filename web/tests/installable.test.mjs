// An installable, offline page under a strict policy: the manifest and its
// icons, the favicon, the service worker's copy played with the server
// gone and replaced by a new build, no violation of the policy, and the
// compressed copies a server sends.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';
import { POLICY, serve } from '../serve.mjs';
import {
  BOARD, START, THUMB1, WEB_BUILD, click, differing, each, pixels, ready, region, session, sleep, tempDir,
  until, waitFor,
} from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);

// The files the page is served from, as a copy a test may change.
function copyOfBuild() {
  const dir = tempDir('build');
  for (const f of fs.readdirSync(WEB_BUILD)) {
    if (/^(kel|sw)/.test(f) || f === 'icons') fs.cpSync(path.join(WEB_BUILD, f), path.join(dir, f), { recursive: true });
  }
  return dir;
}

async function animates(page) {
  const first = region(await pixels(page), BOARD);
  await click(page, THUMB1);
  return until(async () => differing(region(await pixels(page), BOARD), first) > 0);
}

each('the manifest, its icons and the favicon; chromium finds it installable', async (browser) => {
  const s = await session(browser);
  try {
    const page = await s.open();
    await ready(page);
    const got = await page.evaluate(async () => {
      const link = (rel) => document.querySelector(`link[rel="${rel}"]`).href;
      const size = async (href) => {
        const r = await fetch(href);
        const b = await createImageBitmap(await r.blob());
        return [r.status, r.headers.get('content-type'), b.width, b.height];
      };
      const m = await fetch(link('manifest'));
      const manifest = await m.json();
      const icons = [];
      for (const i of manifest.icons.filter((i) => i.type === 'image/png')) {
        icons.push([i.sizes, i.purpose, ...await size(new URL(i.src, m.url).href)]);
      }
      return { type: m.headers.get('content-type'), manifest, icons, favicon: await size(link('icon')),
        theme: document.querySelector('meta[name="theme-color"]').content,
        description: document.querySelector('meta[name="description"]').content };
    });
    const m = got.manifest;
    assert.equal(got.type, 'application/manifest+json');
    assert.equal(m.name, 'Kel');
    assert.ok(m.description.length > 20 && got.description.length > 20);
    assert.equal(m.display, 'standalone');
    assert.equal(m.theme_color, got.theme);
    assert.match(m.background_color, /^#[0-9a-f]{6}$/);
    for (const [sizes, purpose] of [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]) {
      const icon = got.icons.find((i) => i[0] === sizes && i[1] === purpose);
      const px = Number(sizes.split('x')[0]);
      assert.deepEqual(icon && icon.slice(2), [200, 'image/png', px, px], `the ${sizes} ${purpose} icon`);
    }
    assert.deepEqual(got.favicon, [200, 'image/png', 32, 32]);
    if (browser === 'chromium') {
      await page.evaluate(() => navigator.serviceWorker.ready);
      const cdp = await page.createCDPSession();
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
    }
  } finally {
    await s.close();
  }
});

each('after one visit the page plays offline, and a new build replaces the old copy', async (browser) => {
  const dir = copyOfBuild();
  const s = await session(browser, { dir });
  let again = null;
  try {
    const page = await s.open();
    await ready(page);
    await waitFor(page, () => navigator.serviceWorker.controller !== null, undefined, 15000);
    // The server goes: the page comes from the copy.
    const port = s.server.address().port;
    s.server.closeAllConnections();
    await new Promise((r) => s.server.close(r));
    await page.reload();
    await ready(page);
    assert.ok(await animates(page), 'the offline page does not play');

    // A new build on the server: the browser takes it in, and the next start plays it.
    const html = path.join(dir, 'kel.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<head>', '<head>\n<meta name="kel-build" content="next">'));
    execFileSync(process.execPath, [path.join(HERE, '../finish.mjs'), dir, path.join(HERE, '..'),
      path.join(HERE, '../../assets/icons')]);
    const version = 'kel-' + /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
    again = await serve(dir, port);
    await page.reload();
    await ready(page);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    const caches = await until(async () => {
      const keys = await page.evaluate(() => caches.keys());
      return keys.length === 1 && keys[0] === version ? keys : null;
    }, 15000);
    assert.deepEqual(caches, [version], 'the new build did not replace the old copy');
    await page.reload();
    await ready(page);
    assert.equal(await page.$eval('meta[name="kel-build"]', (e) => e.content).catch(() => null), 'next');
    assert.ok(await animates(page));
  } finally {
    if (again) { again.closeAllConnections(); again.close(); }
    await s.close();
  }
});

each('the page runs under the strict policy without a violation', async (browser) => {
  const s = await session(browser);
  try {
    const page = await s.open(s.url + 'nothing-here', {
      setup: () => {
        window.kelViolations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.kelViolations.push(`${e.violatedDirective} ${e.blockedURI}`));
      },
    });
    const res = await page.goto(s.url);
    assert.equal(res.headers()['content-security-policy'], POLICY);
    await ready(page);
    assert.ok(await animates(page));
    await click(page, START);
    await sleep(1500);
    const got = await page.evaluate(() => {
      const c = getComputedStyle(document.getElementById('kel'));
      return { violations: window.kelViolations, rendering: c.imageRendering, position: c.position };
    });
    assert.deepEqual(got.violations, []);
    // The stylesheet is in force: the pixels are scaled without smoothing.
    assert.ok(['pixelated', 'crisp-edges'].includes(got.rendering), got.rendering);
    assert.equal(got.position, 'absolute');
  } finally {
    await s.close();
  }
});

test('a server that can send compressed copies sends them', async () => {
  const server = await serve(WEB_BUILD, 0, { compressed: true });
  try {
    const get = (file, encoding) => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: server.address().port, path: '/' + file, headers: { 'Accept-Encoding': encoding } },
        (res) => {
          const parts = [];
          res.on('data', (d) => parts.push(d));
          res.on('end', () => resolve({ encoding: res.headers['content-encoding'], body: Buffer.concat(parts) }));
        }).on('error', reject);
    });
    const wasm = fs.readFileSync(path.join(WEB_BUILD, 'kel.wasm'));
    for (const [accept, sent, decode] of [['gzip, deflate, br', 'br', zlib.brotliDecompressSync],
      ['gzip', 'gzip', zlib.gunzipSync], ['identity', undefined, (b) => b]]) {
      const r = await get('kel.wasm', accept);
      assert.equal(r.encoding, sent, `accepting ${accept}`);
      assert.ok(decode(r.body).equals(wasm), `kel.wasm sent for ${accept} is not kel.wasm`);
    }
  } finally {
    server.close();
  }
});

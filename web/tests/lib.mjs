// What the browser tests share: the page, its canvas in game pixels, clicks
// at game pixels, the desktop's headless driver as the reference, and the
// records in the browser's storage.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { BROWSERS, launch, startServer } from './browser.mjs';

export const W = 380, H = 390;
export const WEB_BUILD = process.env.KEL_WEB_BUILD || path.resolve('build-web');
export const KEL_SCRIPT = process.env.KEL_SCRIPT || path.resolve('build/kel-script');
export const HOST_BUILD = path.dirname(KEL_SCRIPT);

// Places in the window (x, y, w, h), as the desktop's window tests use them.
export const BOARD = [9, 12, 256, 256], SLOT0 = [13, 288, 64, 64], CELL0 = [12, 15, 58, 58];
export const EMPTY_SLOTS = [149, 288, 200, 64], CLOCK = [284, 112, 74, 21];
export const LIGHT_YELLOW = 0xffffc0, WHITE = 0xffffff;
export const THUMB1 = [43, 320], START = [298, 22], END = [340, 59], LOAD = [298, 86];
export const menuRow = (k) => [49, 12 + 60 + 20 * k + 10];

export function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kel-web-${tag}-`));
}

// The main Enter key's name for the browser's driver: Firefox's takes
// "Enter" for the keypad's.
export const enterKey = (browser) => (browser === 'firefox' ? '\uE006' : 'Enter');
export const keypadEnterKey = (browser) => (browser === 'firefox' ? '\uE007' : 'NumpadEnter');

// One test a browser, named after it; fn gets the browser's name.
export function each(name, fn, options = {}) {
  for (const kind of BROWSERS) test(`${name} [${kind}]`, options, () => fn(kind));
}

// A browser with a fresh profile and the page's server; close() ends both.
export async function session(kind = 'chromium', { dir = WEB_BUILD, ...options } = {}) {
  const { server, url } = await startServer(dir);
  const { browser, profile } = await launch({ browser: kind, ...options });
  const pages = [];
  return {
    url, browser, server, kind,
    // The page in the browser's languages; the Japanese of the source
    // texts unless asked, as kel-script draws them.
    // setup: run in the page before its own scripts; viewport: set before
    // the page loads. page.consoleLines gathers what the page logs.
    async open(target = url, { languages = ['ja-JP', 'ja'], setup = null, viewport = null } = {}) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument((l) => {
        Object.defineProperty(navigator, 'languages', { get: () => l });
        Object.defineProperty(navigator, 'language', { get: () => l[0] });
      }, languages);
      if (setup) await page.evaluateOnNewDocument(setup);
      if (viewport) await page.setViewport(viewport);
      page.consoleLines = [];
      page.on('pageerror', (e) => console.error('page error:', e.message));
      page.on('console', (m) => {
        page.consoleLines.push(m.text());
        if (m.type() === 'warning' || m.type() === 'error') console.error('page:', m.text());
      });
      pages.push(page);
      await page.bringToFront();
      await page.goto(target);
      return page;
    },
    async close() {
      await browser.close();
      server.closeAllConnections();
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function waitFor(page, fn, arg, timeout = 10000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

// The game has shown its window.
export async function ready(page) {
  await waitFor(page, () => window.Module && Module.kel && Module.kel.presents > 0);
}

export async function presents(page) {
  return page.evaluate(() => Module.kel.presents);
}

// The canvas as 0xRRGGBB values, row by row.
export async function pixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('kel');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  });
  return rgbToPixels(Buffer.from(b64, 'base64'));
}

export function rgbToPixels(buf) {
  const out = new Uint32Array(buf.length / 3);
  for (let i = 0; i < out.length; ++i) out[i] = buf[3 * i] << 16 | buf[3 * i + 1] << 8 | buf[3 * i + 2];
  return out;
}

export function region(px, [x, y, w, h]) {
  const out = [];
  for (let j = y; j < y + h; ++j) for (let i = x; i < x + w; ++i) out.push(px[j * W + i]);
  return out;
}

export function count(px, rect, colour) {
  return region(px, rect).filter((c) => c === colour).length;
}

export function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++n;
  return n;
}

// A game pixel's place in the page.
export async function pointAt(page, [x, y]) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('kel').getBoundingClientRect();
    return { left: b.left, top: b.top, w: b.width, h: b.height };
  });
  // A quarter into the pixel: a driver that rounds to whole CSS pixels
  // (Firefox's) still lands in it.
  return [r.left + (x + 0.25) * r.w / W, r.top + (y + 0.25) * r.h / H];
}

export async function click(page, at, button = 'left') {
  const [px, py] = await pointAt(page, at);
  await page.mouse.click(px, py, { button });
}

// Runs the desktop's headless driver on a script; returns its output.
export function kelScript(dir, lines) {
  return execFileSync(KEL_SCRIPT, ['--dir', dir], { input: lines.join('\n') + '\n', encoding: 'utf8' });
}

// A PNG as 0xRRGGBB values, through ImageMagick.
export function pngPixels(file) {
  return rgbToPixels(execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 }));
}

// What the desktop reads from score.dat's bytes.
export function scoreOf(bytes) {
  const dir = tempDir('score');
  fs.writeFileSync(path.join(dir, 'score.dat'), bytes);
  return JSON.parse(kelScript(dir, ['start', 'state']).trim()).ScoreRec;
}

// A saved game one tick from its clear, as the desktop's test tool makes it.
export function almostCleared() {
  const dir = tempDir('almost');
  execFileSync(path.join(HOST_BUILD, 'kel-web-test-save'), [path.join(dir, 'save.dat')]);
  return fs.readFileSync(path.join(dir, 'save.dat'));
}

// Load, then "continue the last game": a saved game one tick from its
// clear is cleared at once.
export async function continueSaved(page) {
  await click(page, LOAD);
  await until(async () => count(await pixels(page), [29, 72, 100, 20], WHITE) > 20);
  await click(page, menuRow(0));
}

// The window's picture on the screen at n device pixels a game pixel, as
// 0xRRGGBB values, and how many of them differ from `want` (the 380 x 390
// picture) enlarged n times.
export async function screenDiffers(page, n, want) {
  // The whole view, cut at the window's place in device pixels (a clip
  // would be rounded to whole CSS pixels).
  const at = await page.evaluate(() => {
    const b = document.getElementById('kel').getBoundingClientRect(), d = devicePixelRatio;
    return { x: Math.round(b.left * d), y: Math.round(b.top * d), width: Math.round(innerWidth * d) };
  });
  const file = path.join(tempDir('screen'), 'page.png');
  fs.writeFileSync(file, await page.screenshot({ type: 'png' }));
  const got = pngPixels(file);
  let off = 0;
  for (let y = 0; y < n * H; ++y) {
    for (let x = 0; x < n * W; ++x) {
      const v = got[(at.y + y) * at.width + at.x + x];
      if (v !== want[Math.floor(y / n) * W + Math.floor(x / n)]) ++off;
    }
  }
  return { size: got.length, off };
}

export async function record(page, name) {
  const b64 = await page.evaluate((n) => localStorage.getItem('kel.record.' + n), name);
  return b64 === null ? null : Buffer.from(b64, 'base64');
}

export async function putRecord(page, name, bytes) {
  await page.evaluate((n, b) => localStorage.setItem('kel.record.' + n, b), name, bytes.toString('base64'));
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls check() until it holds or the time is up; returns its last value.
export async function until(check, timeout = 10000) {
  const end = Date.now() + timeout;
  let v;
  do {
    v = await check();
    if (v) return v;
    await sleep(100);
  } while (Date.now() < end);
  return v;
}

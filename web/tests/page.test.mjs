// The page's own duties: sound after the first gesture, presents of only
// what changed, touch, the exit step when the page goes, and the doubled
// picture on a dense screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  BOARD, HOST_BUILD, LOAD, WHITE, count, START, THUMB1, W, H, click, differing, kelScript, menuRow, pixels, pngPixels, presents,
  putRecord, ready, region, session, sleep, tempDir, until,
} from './lib.mjs';

test('sounds start with the first gesture; animation presents only what changed', async () => {
  const s = await session();
  try {
    const page = await s.open();
    await ready(page);
    assert.equal(await page.evaluate(() => Module.kel.audioState()), 'none', 'audio before any gesture');
    await click(page, THUMB1);
    await click(page, START);
    assert.ok(await until(() => page.evaluate(() => Module.kel.played > 0)), 'no sound played');
    assert.equal(await page.evaluate(() => Module.kel.audioState()), 'running');

    // While the picture animates each present sends the board's tiles, not the window.
    // A busy machine may run the timers late: wait for the frames rather than
    // for a fixed second, and bound the rate from above only.
    const a = await page.evaluate(() => [Module.kel.presents, Module.kel.area]);
    const t0 = Date.now();
    await sleep(1000);
    const gotFive = await until(() => page.evaluate((n) => Module.kel.presents >= n, a[0] + 5), 10000);
    const b = await page.evaluate(() => [Module.kel.presents, Module.kel.area]);
    const seconds = (Date.now() - t0) / 1000;
    const frames = b[0] - a[0], perFrame = (b[1] - a[1]) / frames;
    assert.ok(gotFive, `${frames} presents in ${seconds} s of animation`);
    assert.ok(frames <= 25 * seconds, `${frames} presents in ${seconds} s: faster than the animation`);
    assert.ok(perFrame < W * H / 2, `${perFrame} pixels a present`);
  } finally {
    await s.close();
  }
});

test('a tap is a left click, a long press a right press', async () => {
  const s = await session();
  try {
    const page = await s.open();
    await page.setViewport({ width: 600, height: 600, hasTouch: true, isMobile: false });
    await ready(page);
    const r = await page.evaluate(() => {
      const b = document.getElementById('kel').getBoundingClientRect();
      return { x: b.left, y: b.top };
    });
    const cdp = await page.createCDPSession();
    const touch = (type, [x, y]) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: type === 'touchEnd' ? [] : [{ x: r.x + x + 0.5, y: r.y + y + 0.5 }] });
    await page.evaluate(() => { Module.kel.trace = []; });
    await touch('touchStart', [200, 200]);
    await sleep(800);
    await touch('touchEnd', [200, 200]);
    await touch('touchStart', THUMB1);
    await touch('touchEnd', THUMB1);
    const trace = await page.evaluate(() => Module.kel.trace);
    assert.deepEqual(trace.map((e) => e.slice(0, 4)), [
      [1, 200, 200, 2], [2, 200, 200, 2], [1, ...THUMB1, 1], [2, ...THUMB1, 1]]);
    // The tap chose the picture: the board animates.
    const first = region(await pixels(page), BOARD);
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), first) > 0));

    // Two touches close together, and a mouse's double click: the second press counts 2.
    await page.evaluate(() => { Module.kel.trace = []; });
    for (let i = 0; i < 2; ++i) {
      await touch('touchStart', [150, 150]);
      await touch('touchEnd', [150, 150]);
    }
    const at = await page.evaluate(() => {
      const b = document.getElementById('kel').getBoundingClientRect();
      return { x: b.left, y: b.top };
    });
    await page.mouse.click(at.x + 100.5, at.y + 100.5, { clickCount: 1 });
    await page.mouse.click(at.x + 100.5, at.y + 100.5, { clickCount: 2 });
    const presses = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === 1).map((e) => e[5]);
    assert.deepEqual(presses, [1, 2, 1, 2]);
  } finally {
    await s.close();
  }
});

test('the exit step runs when the page is hidden for good', async () => {
  const s = await session();
  try {
    const page = await s.open();
    await ready(page);
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
    await page.waitForSelector('#kel-closed:not([hidden])', { timeout: 5000 });
    // The lock went with the game: another tab plays at once.
    const other = await s.open();
    await ready(other);
  } finally {
    await s.close();
  }
});

test('on a screen of twice the density each game pixel is two by two', async () => {
  const ref = tempDir('hidpi');
  kelScript(ref, ['start', `shot ${path.join(ref, 'start.png')}`]);
  const want = pngPixels(path.join(ref, 'start.png'));
  const s = await session();
  try {
    const page = await s.open();
    await page.setViewport({ width: 600, height: 600, deviceScaleFactor: 2 });
    await ready(page);
    const box = await page.evaluate(() => {
      const b = document.getElementById('kel').getBoundingClientRect();
      return { x: b.left, y: b.top, width: b.width, height: b.height };
    });
    assert.deepEqual([box.width, box.height], [W, H]);
    const png = await page.screenshot({ clip: box, type: 'png' });
    const shot = tempDir('hidpi-shot');
    const file = path.join(shot, 'page.png');
    fs.writeFileSync(file, png);
    const got = pngPixels(file);
    assert.equal(got.length, 4 * W * H, 'the canvas is not shown at twice its size');
    let off = 0;
    for (let y = 0; y < 2 * H; ++y)
      for (let x = 0; x < 2 * W; ++x) if (got[y * 2 * W + x] !== want[(y >> 1) * W + (x >> 1)]) ++off;
    assert.equal(off, 0, 'screen pixels differ from the doubled start screen');
  } finally {
    await s.close();
  }
});

test('a message waits for its answer; storage that refuses is told under the game', async () => {
  const fixture = tempDir('damaged');
  execFileSync(path.join(HOST_BUILD, 'kel-web-test-save'), [path.join(fixture, 'save.dat')]);
  const damaged = fs.readFileSync(path.join(fixture, 'save.dat'));
  damaged[150] ^= 0x05;
  const s = await session();
  try {
    let page = await s.open(s.url + 'nothing-here');
    await putRecord(page, 'save.dat', damaged);
    await page.goto(s.url);
    await ready(page);
    await click(page, LOAD);
    await sleep(300);
    await click(page, menuRow(0));
    // The game's own box comes up over the window and holds the game
    // until it is answered; Enter answers it.
    const middle = [90, 150, 200, 90];
    const shown = await until(async () => {
      const px = await pixels(page);
      return count(px, middle, WHITE) < 200 * 90 ? region(px, middle) : null;
    });
    assert.ok(shown, 'no message box');
    const before = await presents(page);
    await sleep(500);
    assert.equal(await presents(page), before, 'drawn while the box waits');
    await page.keyboard.press('Enter');
    assert.ok(await until(async () => differing(region(await pixels(page), middle), shown) > 0),
      'the box stayed after Enter');

    // A browser that keeps nothing: the player is told.
    const full = await s.open(s.url + 'nothing-else');
    await full.evaluate(() => localStorage.clear());
    await full.evaluateOnNewDocument(() => {
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
    });
    await page.close();
    await full.goto(s.url);
    await ready(full);
    const told = await until(() => full.$eval('#kel-status', (e) => e.textContent));
    assert.match(told, /would not keep the records/);
  } finally {
    await s.close();
  }
});

test('keys are handed on as the window hands them on; a narrow screen gets the window shrunk to fit', async () => {
  const s = await session();
  try {
    const page = await s.open();
    await ready(page);
    await page.evaluate(() => { Module.kel.trace = []; });
    for (const k of ['Enter', 'NumpadEnter', 'Escape', 'KeyA']) await page.keyboard.press(k);
    // Pressed, and let go (but for a key the game does not know).
    const keys = (await page.evaluate(() => Module.kel.trace)).map((e) => [e[0], e[6]]);
    assert.deepEqual(keys, [[8, 1], [10, 1], [8, 2], [10, 2], [8, 3], [10, 3], [8, 0]]);

    await page.setViewport({ width: 320, height: 600, deviceScaleFactor: 1 });
    const w = await until(() => page.evaluate(() => {
      const b = document.getElementById('kel').getBoundingClientRect();
      return b.width < 320 ? b.width : 0;
    }));
    assert.ok(w > 250, `the window is ${w} pixels wide on a 320-pixel screen`);
    // A click still lands where it is aimed: the first thumbnail animates the board.
    const first = region(await pixels(page), BOARD);
    await click(page, THUMB1);
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), first) > 0));
  } finally {
    await s.close();
  }
});

// Every screen: the whole window in view without scrolling, at the largest
// whole number of device pixels a game pixel that fits (each game pixel an
// exact n x n block), and shrunk only where not even one fits.
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  BOARD, H, THUMB1, W, click, differing, each, kelScript, pixels, pngPixels, ready, region, screenDiffers,
  session, tempDir, until,
} from './lib.mjs';

// name, CSS width and height, density, a phone's?, device pixels a game pixel (0: shrunk)
const SCREENS = [
  ['a desktop browser window', 1280, 900, 1, false, 2],
  ['a small desktop window at twice the density', 600, 600, 2, false, 2],
  ['a landscape phone at density 3', 740, 360, 3, true, 2],
  ['a landscape phone at density 2', 740, 360, 2, true, 1],
  ['an upright phone at density 3', 360, 740, 3, true, 2],
  ['an upright phone at density 2.625', 412, 915, 2.625, true, 2],
  ['a window smaller than the game', 320, 300, 1, false, 0],
];

each('every screen shows the whole window, at a whole number of device pixels where one fits', async (browser) => {
  const ref = tempDir('screens');
  kelScript(ref, ['start', `shot ${path.join(ref, 'start.png')}`]);
  const want = pngPixels(path.join(ref, 'start.png'));
  const s = await session(browser);
  try {
    for (const [name, width, height, dpr, phone, n] of SCREENS) {
      // Firefox's driver emulates no phone; the size and density are what count here.
      const viewport = { width, height, deviceScaleFactor: dpr, ...(phone && browser !== 'firefox' ? { isMobile: true, hasTouch: true } : {}) };
      const page = await s.open(s.url, { viewport });
      await ready(page);
      const got = await page.evaluate(() => {
        const c = document.getElementById('kel').getBoundingClientRect();
        const b = document.getElementById('kel-bar').getBoundingClientRect();
        const d = document.documentElement;
        return { c: [c.left, c.top, c.width, c.height], barBottom: b.bottom, dpr: devicePixelRatio,
          view: [innerWidth, innerHeight], scroll: [d.scrollWidth, d.scrollHeight] };
      });
      const [left, top, w, h] = got.c;
      assert.equal(got.dpr, dpr, `${name}: density`);
      assert.ok(got.scroll[0] <= got.view[0] && got.scroll[1] <= got.view[1], `${name}: the page scrolls: ${JSON.stringify(got)}`);
      assert.ok(left >= 0 && top >= 0 && left + w <= got.view[0] && top + h <= got.view[1] && got.barBottom <= got.view[1],
        `${name}: not all in view: ${JSON.stringify(got)}`);
      if (n > 0) {
        // Layout keeps sizes in 1/64 CSS pixel: within that, whole device
        // pixels; the screen's pixels below say exactly.
        const near = (v) => Math.abs(v - Math.round(v)) < dpr / 64;
        assert.ok(near(w * dpr) && Math.round(w * dpr) === n * W && near(h * dpr) && Math.round(h * dpr) === n * H,
          `${name}: ${w * dpr / W} device pixels a game pixel, not ${n}`);
        assert.ok(near(left * dpr) && near(top * dpr), `${name}: the window is not on whole device pixels: ${left}, ${top}`);
        // Firefox lays a view of a fractional density out on no whole device
        // pixel grid (412 x 915 at 2.625 is 1081.5 device pixels wide).
        if (browser !== 'firefox' || Number.isInteger(dpr)) {
          const { size, off } = await screenDiffers(page, n, want);
          assert.equal(off, 0, `${name}: ${size} screen pixels, ${off} of them differ from the start screen at ${n}x`);
        }
      } else {
        assert.ok(w < W / dpr, `${name}: the window is ${w} pixels wide`);
        // A click still lands where it is aimed: the first thumbnail animates the board.
        const first = region(await pixels(page), BOARD);
        await click(page, THUMB1);
        assert.ok(await until(async () => differing(region(await pixels(page), BOARD), first) > 0), `${name}: a click missed`);
      }
      await page.close();
    }
  } finally {
    await s.close();
  }
});

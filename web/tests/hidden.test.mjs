// A hidden tab, with its timers slowed as a browser slows them for a
// player: nothing is drawn, and the clock has counted on when it is seen.
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  CLOCK, START, THUMB1, click, differing, each, kelScript, pixels, pngPixels, presents, ready, region, session,
  sleep, tempDir, waitFor,
} from './lib.mjs';

each('a hidden tab presents nothing for 10 s, and its clock is right after it', async (browser) => {
  // The clock as the desktop draws it at each second of a game.
  const ref = tempDir('clock');
  const lines = ['start', `click ${THUMB1[0]} ${THUMB1[1]}`, `click ${START[0]} ${START[1]}`];
  for (let k = 1; k <= 30; ++k) lines.push('wait 1000', `shot ${path.join(ref, `${k}.png`)}`);
  kelScript(ref, lines);
  const clocks = Array.from({ length: 30 }, (_, k) => region(pngPixels(path.join(ref, `${k + 1}.png`)), CLOCK));

  const s = await session(browser, { throttled: true });
  try {
    const page = await s.open();
    await ready(page);
    await click(page, THUMB1);
    await click(page, START);
    const started = Date.now();
    await sleep(1500);

    const other = await s.browser.newPage();
    await other.bringToFront();
    await waitFor(page, () => document.visibilityState === 'hidden');
    const before = await presents(page);
    await sleep(10000);
    assert.equal(await presents(page), before, 'frames presented while hidden');

    await page.bringToFront();
    await waitFor(page, () => document.visibilityState === 'visible');
    await sleep(300);
    const elapsed = (Date.now() - started) / 1000;
    const shown = region(await pixels(page), CLOCK);
    const second = clocks.findIndex((c) => differing(c, shown) === 0) + 1;
    assert.ok(second > 0, 'the clock shows no time the desktop draws');
    assert.ok(Math.abs(second - elapsed) <= 1.5, `the clock shows 0:00:${second} after ${elapsed.toFixed(1)} s`);
  } finally {
    await s.close();
  }
});

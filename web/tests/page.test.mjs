// The page's own duties: sound after the first gesture, presents of only
// what changed, touch, the exit step when the page goes, a message box's
// wait, and the keys.
import assert from 'node:assert/strict';
import {
  BOARD, H, LOAD, START, THUMB1, W, WHITE, almostCleared, click, count, differing, each, enterKey,
  keypadEnterKey, menuRow, pixels, presents, putRecord, ready, region, session, sleep, until,
} from './lib.mjs';

each('sounds start with the first gesture and the audio rests when done; animation presents only what changed', async (browser) => {
  const s = await session(browser);
  try {
    const page = await s.open();
    await ready(page);
    assert.equal(await page.evaluate(() => Module.kel.audioState()), 'none', 'audio before any gesture');
    await click(page, THUMB1);
    await click(page, START);
    assert.ok(await until(() => page.evaluate(() => Module.kel.played > 0)), 'no sound played');
    // Firefox without a sound device keeps its context suspended.
    assert.ok(['running', browser === 'firefox' ? 'suspended' : 'running'].includes(await page.evaluate(() => Module.kel.audioState())));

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

    // A live context renders silence all the while: a while after the last
    // sound it rests, suspended (chromium's runs muted), or closed where it
    // never ran (Firefox without a sound device); the next sound plays.
    const resting = browser === 'firefox' ? 'none' : 'suspended';
    assert.ok(await until(() => page.evaluate((r) => Module.kel.audioState() === r, resting), 15000),
      `the audio context still ${await page.evaluate(() => Module.kel.audioState())} long after the last sound`);
    const played = await page.evaluate(() => Module.kel.played);
    await click(page, START);
    assert.ok(await until(() => page.evaluate((n) => Module.kel.played > n, played)), 'no sound after the context was let go');
  } finally {
    await s.close();
  }
});

each('a tap is a left click, a long press a right press', async (browser) => {
  const s = await session(browser);
  try {
    const page = await s.open();
    await page.setViewport({ width: 600, height: 600, hasTouch: true, isMobile: false });
    await ready(page);
    const r = await page.evaluate(() => {
      const b = document.getElementById('kel').getBoundingClientRect();
      return { x: b.left, y: b.top };
    });
    const touch = (type, [x, y]) => (type === 'touchStart' ? page.touchscreen.touchStart(r.x + x + 0.25, r.y + y + 0.25)
      : page.touchscreen.touchEnd());
    // Firefox's driver cannot make touches in a headless window: there the
    // mouse's double click alone.
    const touches = browser !== 'firefox';
    if (touches) {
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
    }
    if (!touches) await page.evaluate(() => { Module.kel.trace = []; });
    const at = await page.evaluate(() => {
      const b = document.getElementById('kel').getBoundingClientRect();
      return { x: b.left, y: b.top };
    });
    await page.mouse.click(at.x + 100.25, at.y + 100.25, { count: 2 });
    const presses = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === 1).map((e) => e[5]);
    assert.deepEqual(presses, touches ? [1, 2, 1, 2] : [1, 2]);
  } finally {
    await s.close();
  }
});

each('the exit step runs when the page is hidden for good', async (browser) => {
  const s = await session(browser);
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

each('a damaged save\'s message waits for its answer', async (browser) => {
  const damaged = almostCleared();
  damaged[150] ^= 0x05;
  const s = await session(browser);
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

  } finally {
    await s.close();
  }
});

each('keys are handed on as the window hands them on', async (browser) => {
  const s = await session(browser);
  try {
    const page = await s.open();
    await ready(page);
    await page.evaluate(() => { Module.kel.trace = []; });
    for (const k of [enterKey(browser), keypadEnterKey(browser), 'Escape', 'KeyA']) await page.keyboard.press(k);
    // Pressed, and let go (but for a key the game does not know).
    const keys = (await page.evaluate(() => Module.kel.trace)).map((e) => [e[0], e[6]]);
    assert.deepEqual(keys, [[8, 1], [10, 1], [8, 2], [10, 2], [8, 3], [10, 3], [8, 0]]);
  } finally {
    await s.close();
  }
});

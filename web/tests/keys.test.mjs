// The keys and the wheel as on the desktop: every key the game knows handed
// on with its modifiers, a held key once but for the arrows; then a game in
// German (the browser's language) by keyboard: Tab (which shows the focus on
// the first thumbnail) and Enter choose the first picture, S deals, a wheel notch over the tray moves the strip one
// slot, Q opens the End menu as the desktop draws it in German, Escape
// leaves it. The End menu in other languages as the desktop draws them.
import assert from 'node:assert/strict';
import {
  BOARD, END, LIGHT_YELLOW, SLOT0, START, THUMB1, click, count, differing, each, enterKey, kelScript, pixels,
  pngPixels, pointAt, ready, region, session, tempDir, until,
} from './lib.mjs';

const KEY_DOWN = 8, WHEEL = 9, KEY_UP = 10;
const SHIFT = 1, CTRL = 2, ALT = 4;

each('every key the game knows, with its modifiers; held, only the arrows repeat; let go, told once', async (browser) => {
  const s = await session(browser);
  try {
    const page = await s.open();
    await ready(page);
    await page.evaluate(() => { Module.kel.trace = []; });
    const named = [[' ', 4], ['Tab', 5], ['ArrowLeft', 6], ['ArrowRight', 7], ['ArrowUp', 8], ['ArrowDown', 9],
      ['KeyH', 10], ['KeyV', 11], ['KeyP', 12], ['KeyS', 13], ['KeyL', 14], ['KeyQ', 15], ['KeyM', 16],
      ['KeyI', 17], ['KeyZ', 0]];
    for (const [k] of named) await page.keyboard.press(k);
    const trace = await page.evaluate(() => Module.kel.trace);
    let got = trace.filter((e) => e[0] === KEY_DOWN).map((e) => [e[0], e[6], e[7], e[8]]);
    assert.deepEqual(got, named.map(([, key]) => [KEY_DOWN, key, 0, 0]));
    // Each of the game's keys let go again, once; another key's release is not told.
    got = trace.filter((e) => e[0] === KEY_UP).map((e) => e[6]);
    assert.deepEqual(got, named.filter(([, key]) => key !== 0).map(([, key]) => key));
    // The help's keys: F1, and ? whichever keys write it.
    await page.evaluate(() => { Module.kel.trace = []; });
    await page.keyboard.press('F1');
    await page.keyboard.press('F1');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Slash');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Escape');
    got = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === KEY_DOWN && e[6] !== 0)
      .map((e) => e[6]);
    assert.deepEqual(got, [18, 18, 19, 3]);
    await page.evaluate(() => { Module.kel.trace = []; });

    await page.evaluate(() => { Module.kel.trace = []; });
    const chord = async (mods, key) => {
      for (const m of mods) await page.keyboard.down(m);
      await page.keyboard.press(key);
      for (const m of mods.reverse()) await page.keyboard.up(m);
    };
    await chord(['Shift'], 'Tab');
    await chord(['Control'], 'KeyQ');
    await chord(['Alt'], 'KeyS');
    // Shift writes a capital; the key is the same.
    await chord(['Shift'], 'KeyH');
    // The modifiers' own presses come as other keys, as the window's do.
    got = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === KEY_DOWN && e[6] !== 0)
      .map((e) => [e[6], e[7]]);
    assert.deepEqual(got, [[5, SHIFT], [15, CTRL], [13, ALT], [10, SHIFT]]);

    // The window's size keys are the browser's own zoom here: handed on as
    // other keys, their default left alone.
    await page.evaluate(() => {
      Module.kel.trace = [];
      window.kelLeft = [];
      window.addEventListener('keydown', (e) => {
        if (e.key !== 'Control') window.kelLeft.push(e.defaultPrevented);
      });
    });
    for (const k of ['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0']) await chord(['Control'], k);
    got = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === KEY_DOWN).map((e) => e[6]);
    assert.deepEqual(got, Array(12).fill(0));  // Control and the key, six times
    assert.deepEqual(await page.evaluate(() => window.kelLeft), Array(6).fill(false));

    // Held down: an arrow repeats, Enter does not.
    await page.evaluate(() => { Module.kel.trace = []; });
    for (const k of ['ArrowDown', enterKey(browser)]) {
      await page.keyboard.down(k);
      await page.keyboard.down(k);  // the browser's auto-repeat
      await page.keyboard.up(k);
    }
    got = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === KEY_DOWN).map((e) => [e[6], e[8]]);
    assert.deepEqual(got, [[9, 0], [9, 1], [1, 0]]);
  } finally {
    await s.close();
  }
});

each('a game in German by keys; a wheel notch over the tray moves the strip one slot', async (browser) => {
  // The desktop's End menu in German, over a dealt game.
  const ref = tempDir('menu-de');
  kelScript(ref, ['language de', 'start', 'click 43 320', 'click 298 22', 'wait 300', 'click 340 59',
    `shot ${ref}/menu-de.png`]);
  const menu = region(pngPixels(`${ref}/menu-de.png`), BOARD);
  // The tray's scroll bar after one notch, paused, as the desktop draws it:
  // its thumb one slot on.
  const TRAY = [9, 356, 344, 18];
  kelScript(ref, ['language de', 'start', 'click 43 320', 'click 298 22', 'wait 300', 'key p',
    'wheel 200 320 1', 'move 372 200', `shot ${ref}/notch.png`]);
  const notch = region(pngPixels(`${ref}/notch.png`), TRAY);

  const s = await session(browser);
  try {
    const page = await s.open(s.url, { languages: ['de-DE', 'de'] });
    await ready(page);
    // The pointer rests on the brick frame, where it lights nothing.
    await page.mouse.move(...(await pointAt(page, [372, 200])));
    const key = async (...keys) => { for (const k of keys) await page.keyboard.press(k); };

    const first = region(await pixels(page), BOARD);
    // The first key shows the focus where a key can act: on the first thumbnail.
    await key('Tab', 'Enter');
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), first) > 0),
      'Enter on the first thumbnail did not start the picture');
    await key('KeyS');
    assert.ok(await until(async () => count(await pixels(page), SLOT0, LIGHT_YELLOW) < 300), 'S did not deal');

    // Paused, the tiles are covered and hold still; the notch shows as the
    // scroll bar's thumb one slot on, as the desktop has it.
    await key('KeyP');
    assert.ok(await until(async () => differing(region(await pixels(page), TRAY), notch) > 0 &&
      count(await pixels(page), SLOT0, LIGHT_YELLOW) === 0), 'P did not cover the tray, or the thumb was already on');
    await page.evaluate(() => { Module.kel.trace = []; });
    await page.mouse.move(...(await pointAt(page, [200, 320])));
    await page.mouse.wheel({ deltaY: 100 });
    await page.mouse.move(...(await pointAt(page, [372, 200])));
    const wheels = (await page.evaluate(() => Module.kel.trace)).filter((e) => e[0] === WHEEL);
    assert.deepEqual(wheels.map((e) => [e[1], e[2], e[9]]), [[200, 320, 1]]);
    assert.ok(await until(async () => differing(region(await pixels(page), TRAY), notch) === 0),
      'a wheel notch did not move the strip by one slot');
    await key('KeyP');

    await key('KeyQ');
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), menu) === 0),
      "Q did not open the End menu as the desktop draws it in German");
    await key('Escape');
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), menu) > 0),
      'Escape did not leave the End menu');
  } finally {
    await s.close();
  }
});

each("the End menu in the browser's language as the desktop draws it", async (browser) => {
  for (const [browser, desktop] of [['zh-CN', 'zh_CN'], ['fr-FR', 'fr']]) {
    const ref = tempDir('menu-' + desktop);
    kelScript(ref, [`language ${desktop}`, 'start', 'click 43 320', 'click 298 22', 'wait 300', 'click 340 59',
      `shot ${ref}/menu.png`]);
    const menu = region(pngPixels(`${ref}/menu.png`), BOARD);
    const s = await session(browser);
    try {
      const page = await s.open(s.url, { languages: [browser] });
      await ready(page);
      for (const at of [THUMB1, START]) await click(page, at);
      assert.ok(await until(async () => count(await pixels(page), SLOT0, LIGHT_YELLOW) < 300), 'Start did not deal');
      await click(page, END);
      assert.ok(await until(async () => differing(region(await pixels(page), BOARD), menu) === 0),
        `the End menu in ${browser} differs from the desktop's in ${desktop}`);
    } finally {
      await s.close();
    }
  }
});

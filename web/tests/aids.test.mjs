// The help, the look at the goal and the sound in the browser, by key, as
// on the desktop: F1 opens the help as the desktop draws it and Escape
// closes it; holding I shows the whole picture over the board until it is
// let go (also when the page loses the keyboard); M silences the sounds and
// says so over the board.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BOARD, LIGHT_YELLOW, SLOT0, START, THUMB1, click, count, differing, kelScript, pixels, pngPixels, ready, region,
  session, sleep, tempDir, until,
} from './lib.mjs';

test('F1 opens the help as the desktop draws it; Escape closes it', async () => {
  const ref = tempDir('help');
  kelScript(ref, ['start', 'key f1', `shot ${ref}/help.png`]);
  const help = pngPixels(`${ref}/help.png`);
  const s = await session();
  try {
    const page = await s.open();
    await ready(page);
    const title = await pixels(page);
    await page.keyboard.press('F1');
    assert.ok(await until(async () => differing(await pixels(page), help) === 0),
      'the help differs from the desktop\'s');
    await page.keyboard.press('Escape');
    assert.ok(await until(async () => differing(await pixels(page), title) === 0), 'Escape did not close the help');
  } finally {
    await s.close();
  }
});

test('I held shows the whole picture over the board; M silences the game and says so', async () => {
  const s = await session();
  try {
    const page = await s.open(s.url, { languages: ['en-US', 'en'] });
    await ready(page);
    for (const at of [THUMB1, START]) await click(page, at);
    assert.ok(await until(async () => count(await pixels(page), SLOT0, LIGHT_YELLOW) < 300), 'Start did not deal');
    // The dealt board is empty (white); the goal is the night sky's picture.
    const white = (px) => count(px, BOARD, 0xffffff);
    assert.ok(white(await pixels(page)) > 60000, 'the board is not empty after the deal');
    await page.keyboard.down('KeyI');
    assert.ok(await until(async () => white(await pixels(page)) < 1000), 'I did not show the picture');
    await page.keyboard.up('KeyI');
    assert.ok(await until(async () => white(await pixels(page)) > 60000), 'letting I go did not show the board');
    // Held as the page loses the keyboard: let go all the same.
    await page.keyboard.down('KeyI');
    assert.ok(await until(async () => white(await pixels(page)) < 1000), 'I did not show the picture again');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.ok(await until(async () => white(await pixels(page)) > 60000), 'the look outlasted the keyboard');
    await page.keyboard.up('KeyI');

    const played = await page.evaluate(() => Module.kel.played);
    const before = region(await pixels(page), [9, 12, 256, 40]);
    await page.keyboard.press('KeyM');
    assert.ok(await until(async () => differing(region(await pixels(page), [9, 12, 256, 40]), before) > 0),
      'M said nothing over the board');
    for (const at of [SLOT0.slice(0, 2).map((v) => v + 30), START]) await click(page, at);
    await sleep(300);
    assert.equal(await page.evaluate(() => Module.kel.played), played, 'a sound played with the sound off');
    // The notice goes after a second and a half: the empty board again.
    assert.ok(await until(async () => differing(region(await pixels(page), [9, 12, 256, 40]), before) === 0, 4000),
      'the notice stayed');
  } finally {
    await s.close();
  }
});

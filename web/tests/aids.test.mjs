// The help, the look at the goal and the sound in the browser, by key, as
// on the desktop: F1 opens the help as the desktop draws it and Escape
// closes it; holding I shows the whole picture over the board until it is
// let go (also when the page loses the keyboard); M silences the sounds and
// says so over the board.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BOARD, LIGHT_YELLOW, SLOT0, START, THUMB1, click, count, differing, each, enterKey, kelScript, pixels, pngPixels,
  pointAt, ready, region, session, sleep, tempDir, until,
} from './lib.mjs';

// The browser's languages and the desktop's catalogue for each.
const HELP_LANGUAGES = [['ja-JP', ''], ['en-US', 'en'], ['de-DE', 'de'], ['fr-FR', 'fr'], ['es-ES', 'es'],
  ['zh-CN', 'zh_CN']];

each('F1 opens the help as the desktop draws it, in every language; Escape closes it', async (browser) => {
  const s = await session(browser);
  try {
    for (const [language, desktop] of HELP_LANGUAGES) {
      const ref = tempDir('help');
      kelScript(ref, [...(desktop ? [`language ${desktop}`] : []), 'start', 'key f1', `shot ${ref}/help.png`]);
      const help = pngPixels(`${ref}/help.png`);
      const page = await s.open(s.url, { languages: [language] });
      await ready(page);
      const title = await pixels(page);
      await page.keyboard.press('F1');
      assert.ok(await until(async () => differing(await pixels(page), help) === 0),
        `the help in ${language} differs from the desktop's: ${differing(await pixels(page), help)} pixels`);
      await page.keyboard.press('Escape');
      assert.ok(await until(async () => differing(await pixels(page), title) === 0),
        `Escape did not close the help in ${language}`);
      await page.close();
    }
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

// The middle of an element of the page, in CSS pixels.
async function middleOf(page, selector) {
  const b = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  return b;
}

const KEY_DOWN = 8, KEY_UP = 10, KEY_I = 17;

each('the buttons under the window: the help on a press, the picture while held, the keys left to the game', async (browser) => {
  const ref = tempDir('help-en');
  kelScript(ref, ['language en', 'start', 'key f1', `shot ${ref}/help.png`]);
  const help = pngPixels(`${ref}/help.png`);
  const touches = browser === 'chromium';  // Firefox's driver makes no touches in a headless window
  const s = await session(browser);
  try {
    const page = await s.open(s.url, { languages: ['en-US', 'en'],
      viewport: touches ? { width: 600, height: 600, hasTouch: true } : null });
    await ready(page);
    // Real buttons, named in the player's language, with their keys.
    const buttons = await page.$$eval('#kel-aids button', (bs) => bs.map((b) =>
      [b.type, b.querySelector('.label').textContent, b.title, b.getAttribute('aria-keyshortcuts'), b.getClientRects().length > 0]));
    assert.deepEqual(buttons, [
      ['button', 'How to play', 'How to play (the F1 key)', 'F1', true],
      ['button', 'The picture', 'Hold to see the finished picture (the I key)', 'I', true]]);
    if (browser === 'chromium') {
      const tree = await page.accessibility.snapshot({ interestingOnly: true });
      const named = [];
      const walk = (n) => { if (n.role === 'button') named.push(n.name); (n.children || []).forEach(walk); };
      walk(tree);
      assert.deepEqual(named, ['How to play', 'The picture'], 'the screen reader\'s buttons');
    }
    const focused = () => page.evaluate(() => document.activeElement === document.body);
    const title = await pixels(page);

    // A mouse's press: the help, with the keyboard still the game's.
    await page.click('#kel-help-button');
    assert.ok(await until(async () => differing(await pixels(page), help) === 0), 'the button did not open the help');
    assert.ok(await focused(), 'the press took the keyboard from the game');
    await page.keyboard.press('Escape');
    assert.ok(await until(async () => differing(await pixels(page), title) === 0), 'Escape did not close the help');

    for (const at of [THUMB1, START]) await click(page, at);
    assert.ok(await until(async () => count(await pixels(page), SLOT0, LIGHT_YELLOW) < 300), 'Start did not deal');
    const white = async () => count(await pixels(page), BOARD, 0xffffff);
    const shown = async () => until(async () => (await white()) < 1000);
    const gone = async () => until(async () => (await white()) > 60000);

    // Held with the mouse: the picture until it is let go, wherever the
    // pointer has gone meanwhile; the game sees only the look.
    await page.evaluate(() => { Module.kel.trace = []; });
    await page.mouse.move(...(await middleOf(page, '#kel-goal-button')));
    await page.mouse.down();
    assert.ok(await shown(), 'holding the button did not show the picture');
    await page.mouse.move(...(await pointAt(page, [130, 140])), { steps: 4 });
    await sleep(200);
    assert.ok((await white()) < 1000, 'the picture went while the button was still held');
    await page.mouse.up();
    assert.ok(await gone(), 'letting go did not show the board');
    const seen = async () => (await page.evaluate(() => Module.kel.trace)).map((e) => [e[0], e[6]]);
    assert.deepEqual(await seen(), [[KEY_DOWN, KEY_I], [KEY_UP, KEY_I]], 'what the game got from the button');
    assert.ok(await focused(), 'holding the button took the keyboard from the game');

    // Reached by the keyboard: Space held is the button's, Escape gives the
    // keyboard back; Enter on the help's opens it and leaves the keys to it.
    await page.focus('#kel-goal-button');
    await page.evaluate(() => { Module.kel.trace = []; });
    await page.keyboard.down(' ');
    assert.ok(await shown(), 'Space on the button did not show the picture');
    await page.keyboard.up(' ');
    assert.ok(await gone(), 'letting Space go did not show the board');
    await page.keyboard.press('Escape');
    assert.ok(await focused(), 'Escape did not give the keyboard back to the game');
    assert.deepEqual(await seen(), [[KEY_DOWN, KEY_I], [KEY_UP, KEY_I]], 'keys of the button\'s reached the game');
    const board = region(await pixels(page), BOARD);
    await page.focus('#kel-help-button');
    await page.keyboard.press(enterKey(browser));
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), board) > 0), 'Enter did not open the help');
    assert.ok(await focused(), 'the help left the keyboard on its button');
    await page.keyboard.press('Escape');
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), board) === 0), 'Escape did not close the help');

    if (touches) {
      // A finger: a tap opens the help and a tap on the window closes it; a
      // finger held on the picture's button shows it until lifted.
      await page.touchscreen.tap(...(await middleOf(page, '#kel-help-button')));
      assert.ok(await until(async () => differing(region(await pixels(page), BOARD), board) > 0), 'a tap did not open the help');
      await page.touchscreen.tap(...(await pointAt(page, [200, 200])));
      assert.ok(await until(async () => differing(region(await pixels(page), BOARD), board) === 0), 'a tap did not close the help');
      await page.touchscreen.touchStart(...(await middleOf(page, '#kel-goal-button')));
      assert.ok(await shown(), 'a finger on the button did not show the picture');
      await sleep(800);  // longer than a long press
      assert.ok((await white()) < 1000, 'the picture went while the finger was down');
      await page.touchscreen.touchEnd();
      assert.ok(await gone(), 'lifting the finger did not show the board');
      assert.ok(await focused(), 'a touch took the keyboard from the game');
    }
  } finally {
    await s.close();
  }
});

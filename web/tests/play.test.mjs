// A game in the page: a picture chosen, Start deals, a tile placed, the
// clock counting; save and quit, a reload, and the game continued.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  BOARD, CELL0, CLOCK, EMPTY_SLOTS, END, LIGHT_YELLOW, LOAD, SLOT0, START, THUMB1, WHITE, click, count,
  differing, each, kelScript, menuRow, pixels, pngPixels, ready, record, region, session, tempDir, until,
} from './lib.mjs';

// Which board cells are empty (white) and which tray slots in view are
// empty (light yellow): the pictures animate, the places do not.
function cells(px) {
  let out = '';
  for (let r = 0; r < 4; ++r)
    for (let c = 0; c < 4; ++c) out += count(px, [12 + 64 * c, 15 + 64 * r, 58, 58], WHITE) === 58 * 58 ? '.' : '#';
  out += ' ';
  for (let k = 0; k < 5; ++k) out += count(px, [13 + 68 * k, 288, 64, 64], LIGHT_YELLOW) > 64 * 64 * 3 / 4 ? '.' : '#';
  return out;
}

each('a picture, the deal, a placed tile and the clock; save and quit, reload, continue', async (browser) => {
  const s = await session(browser);
  try {
    let page = await s.open();
    await ready(page);

    await click(page, THUMB1);
    const first = region(await pixels(page), BOARD);
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), first) > 0),
      'the board does not animate after the first thumbnail');

    await click(page, START);
    assert.ok(await until(async () => count(await pixels(page), EMPTY_SLOTS, LIGHT_YELLOW) < 600),
      'Start left the tray empty');
    let px = await pixels(page);
    assert.equal(count(px, CELL0, WHITE), 58 * 58, 'the board is not empty after the deal');

    // The clock: its label changes as the seconds go by.
    const clock = region(px, CLOCK);
    assert.ok(await until(async () => differing(region(await pixels(page), CLOCK), clock) > 0, 3000),
      'the clock does not count');

    await click(page, [45, 320]);
    await click(page, [41, 44]);
    await click(page, [41, 44]);
    assert.ok(await until(async () => {
      const p = await pixels(page);
      return count(p, CELL0, WHITE) < 58 * 58 / 2 && count(p, SLOT0, LIGHT_YELLOW) > 64 * 64 * 3 / 4;
    }), 'the placed tile is not on the board');

    const layout = cells(await pixels(page));

    // As on the desktop, the start made the records empty, and only save
    // and quit fills save.dat.
    assert.equal((await record(page, 'save.dat'))?.length, 0, 'save.dat written before save and quit');

    // The menus' texts as the desktop draws them.
    const ref = tempDir('menus');
    kelScript(ref, ['start', `click ${THUMB1[0]} ${THUMB1[1]}`, `click ${START[0]} ${START[1]}`, 'wait 300',
      `click ${END[0]} ${END[1]}`, `shot ${path.join(ref, 'end.png')}`]);
    const endMenu = region(pngPixels(path.join(ref, 'end.png')), BOARD);

    // Save and quit: the record is in the browser's storage once the game has closed.
    await click(page, END);
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), endMenu) === 0),
      'the End menu differs from the desktop\'s');
    await click(page, menuRow(1));
    await page.waitForSelector('#kel-closed:not([hidden])', { timeout: 5000 });
    const saved = await record(page, 'save.dat');
    assert.ok(saved && saved.length > 0, 'no save.dat in the browser storage');

    // The desktop reads the same bytes to the same board.
    const dir = tempDir('saved');
    fs.writeFileSync(path.join(dir, 'save.dat'), saved);
    kelScript(dir, ['start', `click ${LOAD[0]} ${LOAD[1]}`, `shot ${path.join(dir, 'load.png')}`,
      `click ${menuRow(0)[0]} ${menuRow(0)[1]}`, 'wait 300', `shot ${path.join(dir, 'continued.png')}`]);
    const loadMenu = region(pngPixels(path.join(dir, 'load.png')), BOARD);
    const desktop = cells(pngPixels(path.join(dir, 'continued.png')));

    await page.reload();
    await ready(page);
    await click(page, LOAD);
    assert.ok(await until(async () => differing(region(await pixels(page), BOARD), loadMenu) === 0),
      'the Load menu differs from the desktop\'s');
    await click(page, menuRow(0));
    const continued = await until(async () => {
      const c = cells(await pixels(page));
      return c === layout ? c : null;
    });
    assert.equal(continued, layout, 'the continued game is not the saved one');
    assert.equal(desktop, layout, 'the desktop continues the saved game differently');
  } finally {
    await s.close();
  }
});

// A clear in the page writes score.dat, which the desktop reads as its own
// and which a reload leaves as it is.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  BOARD, CLOCK, LOAD, almostCleared, click, continueSaved, differing, each, kelScript, menuRow, pixels,
  pngPixels, putRecord, ready, record, region, scoreOf, session, tempDir, until,
} from './lib.mjs';

each('a clear writes score.dat, and it survives a reload', async (browser) => {
  const save = almostCleared();

  // The desktop's clear of the same game: the clock's second moves on
  // before the first check or it does not, as the wall clock has it.
  const desktop = [0, 7].map((second) => {
    const dir = tempDir('desktop');
    fs.writeFileSync(path.join(dir, 'save.dat'), save);
    kelScript(dir, [`second ${second}`, 'start', `click ${LOAD[0]} ${LOAD[1]}`, `click ${menuRow(0)[0]} ${menuRow(0)[1]}`,
      'wait 3000', `shot ${path.join(dir, 'cleared.png')}`]);
    return { score: scoreOf(fs.readFileSync(path.join(dir, 'score.dat'))),
      board: [BOARD, CLOCK].flatMap((r) => region(pngPixels(path.join(dir, 'cleared.png')), r)) };
  });

  const s = await session(browser);
  try {
    // A page of the same origin puts the saved game in the browser's storage first.
    let page = await s.open(s.url + 'nothing-here');
    await putRecord(page, 'save.dat', save);
    await page.goto(s.url);
    await ready(page);
    assert.equal((await record(page, 'score.dat'))?.length, 0, 'the start makes an empty score.dat, as on the desktop');
    await continueSaved(page);
    const score = await until(async () => {
      const r = await record(page, 'score.dat');
      return r && r.length > 0 ? r : null;
    }, 15000);
    assert.ok(score, 'no score.dat after the clear');
    const got = scoreOf(score);
    const same = desktop.find((d) => JSON.stringify(d.score) === JSON.stringify(got));
    assert.ok(same, `the clear scored ${JSON.stringify(got)}, the desktop ${JSON.stringify(desktop.map((d) => d.score))}`);
    // The clear screen and the clock, their texts from the glyph atlas, as
    // the desktop draws them.
    const drawn = await until(async () => {
      const px = await pixels(page);
      const b = [BOARD, CLOCK].flatMap((r) => region(px, r));
      return differing(b, same.board) === 0 ? b : null;
    });
    assert.ok(drawn, 'the clear screen differs from the desktop\'s');
    assert.match(got.BestTimes[0], /^0:04:3\d$/);

    await page.reload();
    await ready(page);
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await record(page, 'score.dat'), score, 'score.dat changed over a reload');
  } finally {
    await s.close();
  }
});

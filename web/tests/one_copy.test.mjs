// One copy per browser: a second tab says so and never starts the game nor
// touches the records; once the first tab is gone a new one plays with
// the records it left.
import assert from 'node:assert/strict';
import {
  each, presents, ready, record, session,
} from './lib.mjs';

each('a second tab shows a notice and leaves the records alone', async (browser) => {
  const s = await session(browser);
  try {
    const first = await s.open();
    await ready(first);
    const before = await record(first, 'score.dat');

    const second = await s.open();
    await second.waitForSelector('#kel-lines [data-line="second"]', { timeout: 5000 });
    assert.equal(await presents(second), 0, 'the second tab drew the game');
    assert.equal(await second.evaluate(() => document.getElementById('kel').hidden), true);
    assert.deepEqual(await record(first, 'score.dat'), before);

    // The lock goes with the page; the records stay for the next tab.
    await first.close();
    const third = await s.open();
    await ready(third);
    assert.deepEqual(await record(third, 'score.dat'), before);
  } finally {
    await s.close();
  }
});

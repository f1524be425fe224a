// The records in the browser's storage against everything the page can
// meet: a reload at any moment of the closing fold, storage refused in each
// way a browser refuses it, and a stored record that is not one.
import assert from 'node:assert/strict';
import {
  END, START, THUMB1, almostCleared, click, continueSaved, each, menuRow, putRecord, ready, record, scoreOf,
  session, sleep, until, waitFor,
} from './lib.mjs';

const TIME = /^0:04:3\d$/;

each('a reload at 0, 100, 200 or 500 ms into the closing fold keeps the best time', async (browser) => {
  const save = almostCleared();
  const s = await session(browser);
  try {
    const page = await s.open(s.url + 'nothing-here');
    for (const delay of [0, 100, 200, 500]) {
      await page.goto(s.url + 'nothing-here');
      await page.evaluate(() => localStorage.clear());
      await putRecord(page, 'save.dat', save);
      await page.goto(s.url);
      await ready(page);
      await continueSaved(page);
      // The fold's first frame is on the way: score.dat was written just before it.
      await waitFor(page, () => Module.kel.paced > 0, undefined, 15000);
      if (delay) await sleep(delay);
      await page.reload();
      const score = await record(page, 'score.dat');
      assert.ok(score && score.length > 0, `score.dat is empty after a reload ${delay} ms into the fold`);
      assert.match(scoreOf(score).BestTimes[0], TIME, `the best time after a reload ${delay} ms into the fold`);
    }
  } finally {
    await s.close();
  }
});

// Each way a browser keeps its storage from a page, made in the page before
// its scripts run.
const REFUSALS = [
  ['switched off (no storage at all)', () => {
    Object.defineProperty(window, 'localStorage', { get: () => null, configurable: true });
  }],
  ['site data blocked (a SecurityError)', () => {
    Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('The operation is insecure.', 'SecurityError'); }, configurable: true,
    });
  }],
  ['no lock to be had (a sandboxed frame)', () => {
    navigator.locks.request = () => Promise.reject(new DOMException('The request was denied.', 'SecurityError'));
  }],
  ['a full quota', () => {
    Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  }],
];
const GERMAN_LINE = 'Dieser Browser lässt Kel nichts speichern: Bestzeiten und gespeicherte Spiele bleiben nicht erhalten.';

// The game plays, the line is there once in the player's language, the
// console has one line of it, and save and quit says it could not save
// (the game stays, as on a full disk) instead of closing as if it had.
async function playsWithoutRecords(page, how) {
  await ready(page);
  await click(page, THUMB1);
  await click(page, START);
  await sleep(1500);  // a few seconds of waits, each of which used to log
  const lines = await page.$$eval('#kel-lines p', (ps) => ps.map((p) => [p.getAttribute('data-line'), p.textContent]));
  assert.deepEqual(lines, [['noStorage', GERMAN_LINE]], `the lines under the game with storage ${how}`);
  const logged = page.consoleLines.filter((l) => l.startsWith('kel:'));
  assert.equal(logged.length, 1, `console lines with storage ${how}: ${JSON.stringify(logged)}`);
  await click(page, END);
  await sleep(300);
  await click(page, menuRow(1));
  await sleep(1000);
  assert.equal(await page.$eval('#kel-closed', (e) => e.hidden), true, `save and quit closed the game with storage ${how}`);
}

each('storage refused in any way: the game plays without records and says so once', async (browser) => {
  const s = await session(browser);
  try {
    for (const [how, setup] of REFUSALS) {
      const page = await s.open(s.url, { languages: ['de-DE', 'de'], setup });
      await playsWithoutRecords(page, how);
      await page.close();
    }
  } finally {
    await s.close();
  }
  // Firefox's own switch for storage.
  if (browser === 'firefox') {
    const off = await session(browser, { prefs: { 'dom.storage.enabled': false } });
    try {
      const page = await off.open(off.url, { languages: ['de-DE', 'de'] });
      assert.equal(await page.evaluate(() => window.localStorage), null);
      await playsWithoutRecords(page, 'switched off in the preferences');
    } finally {
      await off.close();
    }
  }
});

each('a stored record that is not one is told in words and kept until the game writes a new one', async (browser) => {
  const save = almostCleared();
  const damaged = '** not a record **';
  const s = await session(browser);
  try {
    const page = await s.open(s.url + 'nothing-here');
    await page.evaluate((v) => localStorage.setItem('kel.record.score.dat', v), damaged);
    await putRecord(page, 'save.dat', save);
    for (let visit = 0; visit < 2; ++visit) {
      await page.goto(s.url);
      await ready(page);
      const lines = await page.$$eval('#kel-lines p', (ps) => ps.map((p) => p.textContent));
      assert.deepEqual(lines, ['このブラウザーに保存されたベストタイムを読めませんでした。新しい記録が保存されるまで、そのまま残します。']);
      await sleep(500);
      assert.equal(await page.evaluate(() => localStorage.getItem('kel.record.score.dat')), damaged,
        'the unreadable record was replaced before the game wrote it');
    }
    // A clear writes score.dat: the new record replaces it.
    await continueSaved(page);
    const score = await until(async () => {
      const v = await page.evaluate(() => localStorage.getItem('kel.record.score.dat'));
      return v !== damaged ? v : null;
    }, 15000);
    assert.ok(score, 'the clear did not write score.dat');
    assert.match(scoreOf(Buffer.from(score, 'base64')).BestTimes[0], TIME);
  } finally {
    await s.close();
  }
});

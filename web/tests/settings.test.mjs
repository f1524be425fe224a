// The settings in the browser's storage: the sound switch kept as the
// desktop's settings file is, read at the next start; a damaged stored value
// or a storage refused in any way gives the defaults, never an error, and a
// choice the browser will not keep is told as the desktop tells it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  REFUSALS, START, THUMB1, click, differing, each, kelScript, pixels, pngPixels, ready, session, sleep, tempDir,
  until,
} from './lib.mjs';

const KEY = 'kel.settings';

// The desktop's window after M, pressed `times` times, with its settings in
// `folder` (made with `text` in its file when given): the notice says what
// the sound is now, and whether the choice could be kept.
function desktopAfterM({ times = 1, folder = null, text = null, language = '' } = {}) {
  const ref = tempDir('settings');
  const dir = folder || path.join(ref, 'config');
  if (text !== null) {
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'settings.conf'), text);
  }
  const keys = Array(times).fill('key m');
  kelScript(ref, [...(language ? [`language ${language}`] : []), `settings ${dir}`, 'start', ...keys,
    `shot ${ref}/after.png`]);
  return { pixels: pngPixels(`${ref}/after.png`), file: path.join(dir, 'settings.conf') };
}

// Not a folder the game can make: the desktop cannot keep the choice there.
const NOWHERE = '/dev/null/kel';

async function pressM(page, want, what) {
  await page.keyboard.press('KeyM');
  assert.ok(await until(async () => differing(await pixels(page), want) === 0, 5000),
    `${what}: after M the window differs from the desktop's: ${differing(await pixels(page), want)} pixels`);
}

// Whether clicks make sounds (the first click is the gesture that lets them).
async function soundsPlay(page, points) {
  const before = await page.evaluate(() => Module.kel.played);
  for (const at of points) await click(page, at);
  await sleep(500);
  return (await page.evaluate(() => Module.kel.played)) > before;
}

each('M is kept in the browser\'s storage as the desktop writes it, and read at the next start', async (browser) => {
  const off = desktopAfterM();
  const offText = fs.readFileSync(off.file, 'utf8');
  const onAgain = desktopAfterM({ text: offText });
  const s = await session(browser);
  try {
    const page = await s.open();
    await ready(page);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), null, 'settings kept before any choice');
    await pressM(page, off.pixels, 'from the defaults');
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), offText);

    await page.reload();
    await ready(page);
    await pressM(page, onAgain.pixels, 'after a reload');  // the sound was off: M turns it on
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), fs.readFileSync(onAgain.file, 'utf8'));
    await page.keyboard.press('KeyM');
    await until(async () => /^sound = off$/m.test(await page.evaluate((k) => localStorage.getItem(k), KEY)));
    await page.reload();
    await ready(page);
    assert.equal(await soundsPlay(page, [THUMB1, START]), false, 'a start after M plays sounds');
  } finally {
    await s.close();
  }
});

// Stored values the game cannot take.
const DAMAGED = [
  ['a value it does not know', 'sound = loud\n'],
  ['a line that is no setting', 'sound off\n'],
  ['bytes that are no text', 'sound = off\n\u0000\u0007\u001b'],
  ['far too long for a settings file', 'sound = off\n' + '#'.repeat(100000) + '\n'],
];

each('a damaged stored value gives the defaults and a console line, and the next choice replaces it', async (browser) => {
  const off = desktopAfterM();
  const offText = fs.readFileSync(off.file, 'utf8');
  const s = await session(browser);
  try {
    // A page of the same address that holds no game, for the storage.
    const plain = await s.open(s.url + 'nothing-here');
    for (const [what, value] of DAMAGED) {
      await plain.evaluate((k, v) => localStorage.setItem(k, v), KEY, value);
      const page = await s.open();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await ready(page);
      // The defaults: the sound was on, so M turns it off.
      await pressM(page, off.pixels, what);
      assert.deepEqual(errors, [], `${what}: errors in the page`);
      assert.ok(page.consoleLines.some((l) => /settings\.conf.*damaged.*defaults/.test(l)),
        `${what}: no console line says why: ${JSON.stringify(page.consoleLines)}`);
      assert.equal(await page.$$eval('#kel-lines p', (ps) => ps.length), 0, `${what}: a line under the game`);
      assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), offText, `${what}: not replaced`);
      await page.close();
    }
  } finally {
    await s.close();
  }
});

each('storage refused in any way: the defaults, and a choice that cannot be kept is told', async (browser) => {
  // With the storage refused the sound starts on whatever is stored; only a
  // full storage is still read, and there the stored choice holds.
  const offUnkept = desktopAfterM({ folder: NOWHERE, language: 'de' }).pixels;
  const onUnkept = desktopAfterM({ folder: NOWHERE, language: 'de', times: 2 }).pixels;
  const s = await session(browser);
  try {
    const plain = await s.open(s.url + 'nothing-here');
    for (const [how, setup] of REFUSALS) {
      await plain.evaluate((k) => localStorage.setItem(k, 'sound = off\n'), KEY);
      const page = await s.open(s.url, { languages: ['de-DE', 'de'], setup });
      await ready(page);
      const full = how === 'a full quota';
      await pressM(page, full ? onUnkept : offUnkept, `storage ${how}`);
      const lines = await page.$$eval('#kel-lines p', (ps) => ps.map((p) => p.getAttribute('data-line')));
      assert.deepEqual(lines, ['noStorage'], `storage ${how}: the lines under the game`);
      await page.close();
    }
    assert.equal(await plain.evaluate((k) => localStorage.getItem(k), KEY), 'sound = off\n', 'the stored value changed');
  } finally {
    await s.close();
  }
});

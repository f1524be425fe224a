// The page's own lines: one text of each line for every language the game
// has a catalogue for and for its Japanese, and the page speaks the language
// the game speaks; that language's glyphs hold all its screens print.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';
import {
  END, LOAD, START, THUMB1, almostCleared, click, each, enterKey, menuRow, putRecord, ready, session, sleep,
} from './lib.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);

test('every catalogue\'s language has every line of the page', () => {
  const Module = {};
  vm.runInNewContext(fs.readFileSync(path.join(HERE, '../page_text.js'), 'utf8'), { Module });
  const languages = fs.readFileSync(path.join(HERE, '../../po/LINGUAS'), 'utf8').match(/[A-Za-z_@]+/g);
  assert.deepEqual(Object.keys(Module.kelTexts).sort(), ['ja', ...languages].sort());
  const lines = Object.keys(Module.kelTexts.ja).sort();
  for (const [lang, t] of Object.entries(Module.kelTexts)) {
    assert.deepEqual(Object.keys(t).sort(), lines, `the lines in ${lang}`);
    for (const [key, value] of Object.entries(t)) assert.ok(value.trim().length > 0, `${lang} ${key} is empty`);
  }
});

each('the page speaks the game\'s language', async (browser) => {
  const s = await session(browser);
  try {
    // The game's choice: the first language with a catalogue, by its full
    // name and then the language alone; none (Japanese among them) keeps
    // the Japanese.
    for (const [languages, want] of [[['de-AT', 'fr'], 'de'], [['ja', 'fr-CA'], 'fr'], [['zh-CN'], 'zh-CN'],
      [['zh-TW', 'ru'], 'ja'], [['en-GB'], 'en']]) {
      const page = await s.open(s.url, { languages });
      await ready(page);
      assert.equal(await page.evaluate(() => document.documentElement.lang), want, `for ${languages}`);
      assert.equal(await page.$eval('#kel-closed a', (a) => a.textContent.length > 0), true);
      await page.close();
    }
  } finally {
    await s.close();
  }
});

// The screens with words on them, in each language: the title, the help,
// a notice, the End and Load menus, a message box and its answer. The
// language's glyph atlas must hold every font and character they print.
each('every language\'s glyphs hold what its screens print', async (browser) => {
  const damaged = almostCleared();
  damaged[150] ^= 0x05;
  const s = await session(browser);
  try {
    const plain = await s.open(s.url + 'nothing-here');
    for (const language of ['ja-JP', 'en-US', 'de-DE', 'fr-FR', 'es-ES', 'zh-CN']) {
      await plain.evaluate(() => localStorage.clear());
      await putRecord(plain, 'save.dat', damaged);
      const page = await s.open(s.url, { languages: [language] });
      await ready(page);
      const steps = [['F1'], ['Escape'], ['KeyM'], ['KeyM']];
      for (const [k] of steps) {
        await page.keyboard.press(k);
        await sleep(150);
      }
      for (const at of [THUMB1, START, END, menuRow(3), LOAD, menuRow(0)]) {
        await click(page, at);
        await sleep(300);
      }
      await page.keyboard.press(enterKey(browser));  // the damaged save's message
      await sleep(300);
      const missing = page.consoleLines.filter((l) => /no glyph|has no font|no glyphs/.test(l));
      assert.deepEqual(missing, [], `${language}: what its atlas lacks`);
      await page.close();
    }
  } finally {
    await s.close();
  }
});

// The page's own lines: one text of each line for every language the game
// has a catalogue for and for its Japanese, and the page speaks the language
// the game speaks.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';
import { each, ready, session } from './lib.mjs';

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

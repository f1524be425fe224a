// The page's first frame is the desktop's start screen, pixel for pixel,
// and nothing more is drawn while the title screen is idle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { differing, kelScript, pixels, pngPixels, presents, ready, session, sleep, tempDir } from './lib.mjs';

test('the first frame equals the headless start screen', async () => {
  const ref = tempDir('ref');
  kelScript(ref, ['start', `shot ${path.join(ref, 'start.png')}`]);
  const want = pngPixels(path.join(ref, 'start.png'));
  const s = await session();
  try {
    const page = await s.open();
    await ready(page);
    const got = await pixels(page);
    assert.equal(await presents(page), 1, 'one present makes the first frame');
    assert.equal(differing(got, want), 0, 'pixels differ from the headless start screen');
  } finally {
    await s.close();
  }
});

test('no frame is drawn while the title screen is idle', async () => {
  const s = await session();
  try {
    const page = await s.open();
    await ready(page);
    const before = await presents(page);
    await sleep(5000);
    assert.equal(await presents(page) - before, 0, 'presents while idle');
  } finally {
    await s.close();
  }
});

// The page's first frame is the desktop's start screen, pixel for pixel,
// and nothing more is drawn while the title screen is idle.
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  differing, each, kelScript, pixels, pngPixels, presents, ready, session, sleep, tempDir,
} from './lib.mjs';

each('the first frame equals the headless start screen', async (browser) => {
  const ref = tempDir('ref');
  kelScript(ref, ['start', `shot ${path.join(ref, 'start.png')}`]);
  const want = pngPixels(path.join(ref, 'start.png'));
  const s = await session(browser);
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

each('no frame is drawn while the title screen is idle', async (browser) => {
  const s = await session(browser);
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

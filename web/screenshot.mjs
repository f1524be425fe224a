// The README's picture of the page: `node web/screenshot.mjs BUILD OUT.png`
// (make web-screenshot). The game in play, a few tiles placed.
import fs from 'node:fs';
import { launch, startServer } from './tests/browser.mjs';

const [build = 'build-web', out = 'docs/web-page.png'] = process.argv.slice(2);
const { server, url } = await startServer(build);
const { browser, profile } = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 480, height: 470, deviceScaleFactor: 1 });
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.kel && Module.kel.presents > 0);
  const r = await page.evaluate(() => {
    const b = document.getElementById('kel').getBoundingClientRect();
    return { x: b.left, y: b.top };
  });
  const click = (x, y) => page.mouse.click(r.x + x + 0.5, r.y + y + 0.5);
  const pause = (ms) => new Promise((res) => setTimeout(res, ms));
  await click(43, 320);
  await click(298, 22);
  await pause(500);
  // Three tiles from the tray onto the board's top row.
  for (const [slot, cell] of [[45, 41], [113, 105], [181, 169]]) {
    await click(slot, 320);
    await pause(200);
    await click(cell, 44);
    await pause(200);
    await click(cell, 44);
    await pause(200);
  }
  await pause(2500);
  fs.writeFileSync(out, await page.screenshot({ type: 'png' }));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

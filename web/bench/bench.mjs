// The browser build's size and speed (`make bench-web`; figures in
// docs/performance.md), in each browser of KEL_BROWSERS (chromium and
// firefox). Not a test: it prints what it measured.
//  - kel.wasm and kel.js gzipped (-9) and as brotli;
//  - page load to first frame, beside a page that puts one blank frame on a
//    canvas (median of RUNS fresh browsers each, taken in turns), and where
//    Kel's time goes: kel.js run, kel.wasm fetched, compiled and
//    instantiated, the program's start, its first present;
//  - the page's processes' CPU while the title picture animates, beside a
//    page that puts 16 tiles with putImageData at 20 Hz (from /proc, over
//    SECONDS).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { BROWSERS, launch } from '../tests/browser.mjs';
import { serve } from '../serve.mjs';

const WEB = process.env.KEL_WEB_BUILD || path.resolve('build-web');
// Another build (an earlier one) to set beside it in the same run.
const BEFORE = process.env.KEL_WEB_BEFORE || '';
const HERE = path.dirname(new URL(import.meta.url).pathname);
const RUNS = Number(process.env.RUNS || 5);
const SECONDS = Number(process.env.SECONDS || 10);
const TICK = 100;  // clock ticks a second, for /proc

const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(WEB, f)), { level: 9 }).length;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch { return 0; }
}

// Renderers hang below the browser's zygote, not the browser itself.
function descends(pid, ancestor) {
  for (let p = pid, n = 0; p > 1 && n < 16; p = parentOf(p), ++n) if (p === ancestor) return true;
  return false;
}

// The processes that run pages: chromium's renderers, Firefox's content
// processes.
const PAGE_PROCESS = { chromium: '--type=renderer', firefox: '-isForBrowser' };

function rendererTicks(browserPid, kind) {
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    let cmd, stat;
    try {
      cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    } catch { continue; }
    if (!cmd.includes(PAGE_PROCESS[kind])) continue;
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (!descends(Number(pid), browserPid)) continue;  // another run's
    total += Number(f[11]) + Number(f[12]);  // utime + stime
  }
  return total;
}

async function firstFrame(kind, url, read) {
  const { browser, profile } = await launch({ browser: kind });
  try {
    const page = await browser.newPage();
    // The program's instantiation and start, in a build of any age.
    await page.evaluateOnNewDocument(() => {
      window.Module = {
        preRun: [() => { window.kelInstantiated = performance.now(); }],
        onRuntimeInitialized() { window.kelMain = performance.now(); },
      };
    });
    await page.goto(url);
    await page.waitForFunction(read, { timeout: 20000, polling: 10 });
    return await page.evaluate(read);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function animatingCpu(kind, url, start) {
  const { browser, profile } = await launch({ browser: kind });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await start(page);
    // Past the first visit's work (the service worker copying the page's files).
    await new Promise((r) => setTimeout(r, 5000));
    const pid = browser.process().pid;
    const t0 = rendererTicks(pid, kind), w0 = Date.now();
    await new Promise((r) => setTimeout(r, SECONDS * 1000));
    const t1 = rendererTicks(pid, kind), w1 = Date.now();
    return ((t1 - t0) / TICK) / ((w1 - w0) / 1000);  // CPU seconds a second
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The yardsticks' scripts are inline: they are served without the page's policy.
const game = await serve(WEB, 0), yard = await serve(HERE, 0, { policy: null });
const before = BEFORE ? await serve(BEFORE, 0, { policy: null }) : null;
const beforeUrl = before ? `http://127.0.0.1:${before.address().port}/` : '';
const gameUrl = `http://127.0.0.1:${game.address().port}/`;
const yardUrl = `http://127.0.0.1:${yard.address().port}/`;
const br = (f) => fs.readFileSync(path.join(WEB, f + '.br')).length;
// Kel's stages, in ms from the page's start.
const stages = () => {
  const m = Module.kel.marks, got = (f) => performance.getEntriesByType('resource').find((e) => e.name.endsWith(f));
  const nav = performance.getEntriesByType('navigation')[0];
  return Module.kel.firstFrameAt && {
    page: nav.responseEnd, jsFetched: got('kel.js').responseEnd, script: m ? m.script : NaN,
    fetched: got('kel.wasm').responseEnd, instantiated: window.kelInstantiated, main: m && m.main || window.kelMain,
    first: Module.kel.firstFrameAt,
  };
};
try {
  const wasm = gz('kel.wasm'), js = gz('kel.js'), html = gz('kel.html');
  console.log(`size: kel.wasm ${fs.statSync(path.join(WEB, 'kel.wasm')).size} B (${wasm} B gzipped, ${br('kel.wasm')} B brotli), ` +
    `kel.js ${fs.statSync(path.join(WEB, 'kel.js')).size} B (${js} B gzipped, ${br('kel.js')} B brotli), kel.html ${html} B gzipped; ` +
    `wasm + js ${((wasm + js) / 1048576).toFixed(3)} MiB gzipped (${wasm + js < 1048576 ? 'under' : 'OVER'} 1 MiB)`);

  for (const kind of BROWSERS) {
    const kel = [], blank = [], earlier = [];
    for (let i = 0; i < RUNS; ++i) {
      kel.push(await firstFrame(kind, gameUrl, stages));
      blank.push(await firstFrame(kind, yardUrl + 'blank.html', () => window.firstFrameAt));
      if (before) earlier.push(await firstFrame(kind, beforeUrl, stages));
    }
    const k = median(kel.map((r) => r.first)), b = median(blank);
    console.log(`${kind} first frame: Kel ${k.toFixed(1)} ms, blank canvas ${b.toFixed(1)} ms (medians of ${RUNS}); ratio ${(k / b).toFixed(2)}`);
    const where = (runs, what) => {
      const at = (name) => {
        const v = runs.map((r) => r[name]).filter((x) => typeof x === 'number' && !Number.isNaN(x));
        return v.length ? median(v).toFixed(1) : '-';
      };
      console.log(`${kind} where ${what}'s start goes (medians, ms from the page's start): page ${at('page')}, ` +
        `kel.js fetched ${at('jsFetched')}, running ${at('script')}, kel.wasm fetched ${at('fetched')}, ` +
        `compiled and instantiated ${at('instantiated')}, program started ${at('main')}, first present ${at('first')}`);
    };
    where(kel, 'Kel');
    if (before) {
      const e = median(earlier.map((r) => r.first));
      console.log(`${kind} first frame of ${BEFORE}: ${e.toFixed(1)} ms; ratio to the blank canvas ${(e / b).toFixed(2)}`);
      where(earlier, BEFORE);
    }

    const cpuKel = await animatingCpu(kind, gameUrl, async (page) => {
      await page.waitForFunction(() => window.Module && Module.kel && Module.kel.presents > 0);
      const r = await page.evaluate(() => {
        const c = document.getElementById('kel').getBoundingClientRect();
        return { x: c.left + 43.25 * c.width / 380, y: c.top + 320.25 * c.height / 390 };
      });
      await page.mouse.click(r.x, r.y);  // the first picture: the title animates
    });
    const cpuTiles = await animatingCpu(kind, yardUrl + 'tiles.html', async () => {});
    console.log(`${kind} animating CPU of the page's processes: Kel ${(cpuKel * 100).toFixed(1)} %, 16 tiles at 20 Hz ` +
      `${(cpuTiles * 100).toFixed(1)} % of a core over ${SECONDS} s; ratio ${(cpuKel / cpuTiles).toFixed(2)}`);
  }
} finally {
  game.close();
  yard.close();
  if (before) before.close();
}

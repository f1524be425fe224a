// Starts Debian's chromium headless with a fresh profile, driven over the
// DevTools protocol, and the page's server on a free port.
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from '../serve.mjs';

export const CHROMIUM = process.env.KEL_CHROMIUM || '/usr/bin/chromium';

export async function launch({ profile } = {}) {
  const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'kel-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${dir}`,
    '--autoplay-policy=user-gesture-required',
    // A test's tab is never a background one whose timers run once a second.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
    defaultViewport: { width: 600, height: 600, deviceScaleFactor: 1 }, userDataDir: dir });
  return { browser, profile: dir };
}

export async function startServer(dir) {
  const server = await serve(dir, 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// Starts Debian's chromium or firefox-esr headless with a fresh profile,
// driven over the DevTools protocol or WebDriver BiDi, and the page's
// server on a free port.
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from '../serve.mjs';

export const CHROMIUM = process.env.KEL_CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.KEL_FIREFOX || '/usr/bin/firefox-esr';
// The browsers the tests run in: KEL_BROWSERS="chromium firefox" by default.
export const BROWSERS = (process.env.KEL_BROWSERS || 'chromium firefox').split(/[\s,]+/).filter(Boolean);

// throttled: a background tab's timers slowed as the browser slows them for
// a player (the tests' tabs are otherwise never throttled). prefs: more
// Firefox preferences.
export async function launch({ browser = 'chromium', profile, throttled = false, prefs = {} } = {}) {
  const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), `kel-${browser}-`));
  const defaultViewport = { width: 600, height: 600, deviceScaleFactor: 1 };
  if (browser === 'firefox') {
    const extraPrefsFirefox = {
      'media.volume_scale': '0.0',
      'media.autoplay.default': 0,
      'browser.sessionstore.resume_from_crash': false,
      ...(throttled ? {} : { 'dom.min_background_timeout_value': 4, 'dom.timeout.enable_budget_timer_throttling': false }),
      ...prefs,
    };
    const b = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: dir,
      defaultViewport, extraPrefsFirefox });
    return { browser: b, profile: dir, kind: browser };
  }
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${dir}`,
    '--autoplay-policy=user-gesture-required'];
  // A test's tab is never a background one whose timers run once a second.
  if (!throttled) {
    args.push('--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows');
  }
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const b = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, defaultViewport, userDataDir: dir });
  return { browser: b, profile: dir, kind: browser };
}

export async function startServer(dir, options) {
  const server = await serve(dir, 0, options);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

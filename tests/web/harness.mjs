// Shared set-up of the page tests: Debian's Chromium driven headless by playwright-core, the
// pages loaded from file addresses as the program loads them, and a scripted stand-in for the
// web view's message bridge (window.chrome.webview).
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync, cpSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webDir = join(root, 'web');
export const shotDir = join(root, 'build', 'screenshots');

// The languages the program and its pages speak: the one list of them is kLanguages in
// src/base/messages.h (a native test checks the pages' text tables against it).
export const languages = (() => {
  const header = readFileSync(join(root, 'src', 'base', 'messages.h'), 'utf8');
  const list = header.match(/kLanguages = \{([^}]*)\}/);
  if (!list) throw new Error('kLanguages not found in src/base/messages.h');
  return [...list[1].matchAll(/"([a-z]+)"/g)].map((m) => m[1]);
})();

const chromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Starts one browser for a test file. Call close() when done.
export async function startBrowser() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
  });
  return browser;
}

// A copy of web/ in a fresh folder, so a test never writes into the source tree and every
// test starts with its own file origin state.
export function webCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'bh-web-'));
  cpSync(webDir, dir, { recursive: true });
  return { dir, url: (name) => pathToFileURL(join(dir, name)).href, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Installed before any page script runs: records what the page posts (window.__sent) and lets
// the test deliver host texts (window.__host(text)) as the runtime does, as message events. Like
// the host window, it opens the address of an "open:" a little later (unless hostOpens is false).
const bridgeScript = (hostOpens) => {
  const listeners = [];
  window.__sent = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: (m) => {
      window.__sent.push(m);
      if (hostOpens && typeof m === 'string' && m.startsWith('open:')) setTimeout(() => location.assign(m.slice(5)), 0);
    },
    addEventListener: (type, fn) => { if (type === 'message') listeners.push(fn); },
    removeEventListener: (type, fn) => { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); },
  };
  window.__host = (text) => { for (const fn of [...listeners]) fn({ data: text }); };
};

// A new page in its own context. Options: bridge (default true), hostOpens (default true),
// locale ("en-US"), viewport.
export async function openPage(browser, url, { bridge = true, hostOpens = true, locale = 'en-US', viewport = { width: 1280, height: 820 } } = {}) {
  const context = await browser.newContext({ locale, viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  if (bridge) await page.addInitScript(bridgeScript, hostOpens);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  return { page, context, errors, sent: () => page.evaluate(() => window.__sent.slice()), host: (t) => page.evaluate((x) => window.__host(x), t) };
}

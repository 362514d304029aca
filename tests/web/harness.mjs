// Shared set-up of the page tests: Debian's Chromium driven headless by playwright-core, the
// pages loaded from a copy of web/ (from file addresses as the program loads them, or from one
// https origin that serves the copy, see webCopy), and a scripted stand-in for the web view's
// message bridge (window.chrome.webview).
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync, cpSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, basename, extname } from 'node:path';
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

// Two switches make it rarer that this Chromium shows a document loaded from a file address with
// empty local storage while the browser holds what the documents before it wrote (webCopy says
// why the launcher is served from an https origin all the same):
// - --allow-file-access-from-files: in a loop of seed, load and reload, 12 of 300 reloads showed
//   an empty list without it, none of 700 with it.
// - no back-forward cache: a launcher that comes back from a voice page by going back was loaded
//   afresh with empty storage in 9 of 360 round trips with the cache. The launcher's own answer to
//   being shown again from that cache is tested by raising the event itself.
const chromiumArgs = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--allow-file-access-from-files', '--disable-features=BackForwardCache',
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
// test starts with its own file origin state. url(name) is the file's file address; served(name)
// its address under origin, which a context answers from the copy when its routes call
// serve(route) for that origin.
//
// Pages that keep what matters in local storage across a trip to another site are loaded from
// that origin: in this Chromium a document loaded from a file address now and then starts with
// empty local storage after the view comes back from another site, or its writes never reach
// the browser, however the switches below are set. Adding a server and going back from its
// voice page, two loops side by side: from a file address 7 of about 650 round trips came back
// to an empty list (2 of 150 with a profile on disk), from the https origin none of 550.
const contentTypes = { '.html': 'text/html', '.svg': 'image/svg+xml', '.png': 'image/png' };
export function webCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'bh-web-'));
  cpSync(webDir, dir, { recursive: true });
  const origin = 'https://launcher.test';
  const serve = (route) => {
    const name = basename(decodeURIComponent(new URL(route.request().url()).pathname));
    let body;
    try { body = readFileSync(join(dir, name)); } catch { return route.fulfill({ status: 404, body: '' }); }
    return route.fulfill({ contentType: contentTypes[extname(name)] || 'application/octet-stream', body });
  };
  return {
    dir, origin, serve,
    url: (name) => pathToFileURL(join(dir, name)).href,
    served: (name) => `${origin}/${name}`,
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// Installed before any page script runs: records what the page posts (window.__sent) and lets
// the test deliver host texts (window.__host(text)) as the runtime does, as message events. Like
// the host window, it opens the address of an "open:" or "auto:" a little later (unless hostOpens
// is false).
const bridgeScript = (hostOpens) => {
  const listeners = [];
  window.__sent = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: (m) => {
      window.__sent.push(m);
      if (hostOpens && typeof m === 'string' && /^(open|auto):/.test(m)) setTimeout(() => location.assign(m.slice(5)), 0);
    },
    addEventListener: (type, fn) => { if (type === 'message') listeners.push(fn); },
    removeEventListener: (type, fn) => { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); },
  };
  window.__host = (text) => { for (const fn of [...listeners]) fn({ data: text }); };
};

// Installed before any page script runs, with or without the bridge: records every address a
// document starts to leave for (window.__leaving), so a test can tell a navigation the page began
// from one that never came, without waiting a while and hoping.
const leavingScript = () => {
  window.__leaving = [];
  window.navigation?.addEventListener('navigate', (e) => {
    if (!e.destination.sameDocument) window.__leaving.push(e.destination.url);
  });
};

// Lets the page finish loading and lands any navigation it starts on its own (the launcher starts
// them from a task after its load event, and the bridge stand-in answers "open:" from one more
// task, so a few task turns after the load event such a navigation has begun). Loops until a
// document stays.
export async function settle(page) {
  for (;;) {
    await page.waitForLoadState('load');
    let leaving;
    try {
      leaving = await page.evaluate(async () => {
        if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', r, { once: true }));
        for (let i = 0; i < 3; i++) await new Promise((r) => setTimeout(r, 0));
        return window.__leaving.at(-1) ?? null;
      });
    } catch {
      continue; // the document went while we asked: settle the next one
    }
    if (!leaving) return;
    await page.waitForURL(leaving);
  }
}

// Waits until every finite animation and transition of the page has ended (hover shades, the
// setup bar's slide), so a picture shows the page at rest.
export async function animationsDone(page) {
  await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => r()));
    const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity);
    await Promise.all(finite.map((a) => a.finished.catch(() => {})));
  });
}

// Whether every picture of the page has loaded and has a size.
export const imagesLoaded = (page) => page.evaluate(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));

// A new page in its own context. Options: bridge (default true), hostOpens (default true),
// locale ("en-US"), viewport.
export async function openPage(browser, url, { bridge = true, hostOpens = true, locale = 'en-US', viewport = { width: 1280, height: 820 } } = {}) {
  const context = await browser.newContext({ locale, viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.addInitScript(leavingScript);
  if (bridge) await page.addInitScript(bridgeScript, hostOpens);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  return { page, context, errors, sent: () => page.evaluate(() => window.__sent.slice()), host: (t) => page.evaluate((x) => window.__host(x), t) };
}

// The launcher page in headless Chromium, with a scripted bridge (the host window) and without
// one (the browser fallback). The page comes from an https origin that serves a copy of web/
// (the harness's webCopy says why not from its file address, as the program loads it); voice
// pages are stood in by a route that answers every other https address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startBrowser, webCopy, openPage, settle, animationsDone, shotDir, languages, imagesLoaded } from './harness.mjs';

let browser, web;
before(async () => { browser = await startBrowser(); web = webCopy(); mkdirSync(shotDir, { recursive: true }); });
after(async () => { await browser?.close(); web?.remove(); });

const A = 'https://play.example.net/g/12/voice';
const B = 'https://panel.fragzone.eu/community/g/3/voice';
const C = 'https://cs.example.org:8443/g/7/voice';
const formEncode = (s) => encodeURIComponent(s).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase()).replace(/%20/g, '+');

// Opens the launcher page. seed: what local storage holds when the page opens.
async function launcher({ bridge = true, hostOpens = true, locale = 'en-US', fragment = '', seed = null } = {}) {
  const p = await openPage(browser, 'about:blank', { bridge, hostOpens, locale });
  const { page, context } = p;
  p.voice = [];
  await context.route('https://**/*', (route) => {
    if (isLauncher(route.request().url())) return web.serve(route);
    p.voice.push(route.request().url());
    return route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>voice</title><p>voice page</p>' });
  });
  p.url = web.served('index.html');
  p.go = async (frag = '') => { await page.goto(p.url + frag, { waitUntil: 'commit' }); await settle(page); };
  if (seed) {
    // Storage is written from a first showing of the page, whose own storage is still empty.
    await p.go();
    await page.evaluate((s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, seed);
    await page.goto('about:blank');
  }
  p.requests = [];
  page.on('request', (r) => p.requests.push(r.url()));
  p.list = () => page.evaluate(() => JSON.parse(localStorage.getItem('zrk.servers') || '[]'));
  p.cards = () => page.$$eval('#list .card .name', (els) => els.map((e) => e.textContent));
  await p.go(fragment);
  return p;
}

const isLauncher = (u) => new URL(u).origin === web.origin;
const isVoice = (u) => u.startsWith('https:') && !isLauncher(u);
const onVoice = (p) => isVoice(p.page.url());
// The document's own address: a history.replaceState reaches Playwright's page.url() only later.
const address = (p) => p.page.evaluate(() => location.href);

// Reloads the launcher from within the document the test has just checked, so the reload can
// only be of that document (never of a page the view was leaving a moment before).
async function reload(page) {
  const loaded = page.waitForEvent('load');
  await page.evaluate(() => { setTimeout(() => location.reload()); });
  await loaded;
  await settle(page);
}

// The voice page leaves a name in the window's name and sends the view back.
async function handBack(p, value) {
  await p.page.evaluate((v) => { window.name = v; history.back(); }, value);
  await p.page.waitForURL((u) => isLauncher(u.href));
  await settle(p.page);
}

// The English texts are the product's own words and must stand exactly as written.
const english = {
  title: 'Your voice servers',
  sub: 'Join the voice of your game servers in a separate window, with microphone, camera, screen sharing and notifications.',
  add: 'Add server',
  bad: 'That link is not valid. Copy the link of the server’s voice page (it ends with /voice).',
  saved: 'Saved servers',
  auto: 'Open the last server automatically',
  join: 'Join',
  del: 'Remove from list',
  last: 'Last used',
  never: 'Not opened yet',
  emptyT: 'No servers added',
  emptyP: 'Add the voice link you got from your game server.',
  s1: 'Open the voice page',
  s1d: 'On your game server’s website, under Voice.',
  s2: 'Press “Open in the app”',
  s2d: 'The server is added here by itself. Or copy the link and paste it above.',
  s3: 'Talk with your friends',
  s3d: 'The window stays separate from your browser, even while you play.',
  foot: 'Uninstall: Windows Settings › Apps › Brenthollow',
  installed: 'Brenthollow is installed. You will find it on your desktop and in the Start menu.',
  srv: 'Server',
  offer: 'A link asks to open this server. Join it only if you trust it.',
};

test('every language holds all 23 texts, filled in; English reads exactly as written', async () => {
  for (const lang of languages) {
    const p = await launcher({ locale: lang, fragment: '#welcome=1' });
    const shown = await p.page.evaluate(() => ({
      lang: document.documentElement.lang,
      ph: document.getElementById('link').placeholder,
      empty: [...document.querySelectorAll('[data-t]')].filter((e) => !e.textContent).map((e) => e.dataset.t),
      keys: Object.keys(TEXTS[document.documentElement.lang]).sort(),
      table: TEXTS[document.documentElement.lang],
    }));
    assert.equal(shown.lang, lang);
    assert.deepEqual(shown.empty, [], lang);
    assert.deepEqual(shown.keys, [...Object.keys(english), 'ph'].sort(), lang);
    for (const [key, text] of Object.entries(shown.table)) assert.ok(text, `${lang}: ${key}`);
    assert.ok(shown.ph.endsWith(' https://play.example.net/g/12/voice'), shown.ph);
    if (lang === 'en') {
      for (const [key, text] of Object.entries(english)) assert.equal(shown.table[key], text, key);
      assert.equal(shown.ph, 'Paste the voice link here, for example https://play.example.net/g/12/voice');
    } else {
      for (const key of ['title', 'sub', 'bad', 'emptyP', 's3d', 'installed']) assert.notEqual(shown.table[key], english[key], `${lang}: ${key}`);
    }
    await p.context.close();
  }
});

test('norm accepts voice links and gives the base link and access parameter', async () => {
  const p = await launcher();
  const cases = [
    [A, A, ''],
    ['  ' + A + '/  ', A, ''],
    ['https://play.example.net/panel/sub/g/7/voice?k=s%20e&x=1#frag', 'https://play.example.net/panel/sub/g/7/voice', 's e'],
    ['https://play.example.net:8443/g/3/voice/', 'https://play.example.net:8443/g/3/voice', ''],
    ['https://play.example.net:443/g/3/voice', 'https://play.example.net/g/3/voice', ''],
    ['https://Play.Example.NET/g/3/voice?k=', 'https://play.example.net/g/3/voice', ''],
    ['https://play.example.net/g/3/voice#k=x', 'https://play.example.net/g/3/voice', ''],
    ['http://play.example.net/g/12/voice', null],
    ['https://play.example.net/g/12/voice/x', null],
    ['https://play.example.net/g/12/voice//', null],
    ['https://play.example.net/g/12/voices', null],
    ['https://play.example.net/g/x/voice', null],
    ['https://play.example.net/g//voice', null],
    ['https://play.example.net/voice', null],
    ['https://play.example.net/g/12', null],
    ['javascript:alert(1)//g/1/voice', null],
    ['file:///C:/g/1/voice', null],
    ['not a link', null],
    ['', null],
  ];
  const got = await p.page.evaluate((cs) => cs.map(([text]) => { const v = norm(text); return v && [v.base, v.k]; }), cases);
  cases.forEach(([text, base, k], i) => assert.deepEqual(got[i], base === null ? null : [base, k], text));
  await p.context.close();
});

test('the add form saves a new server under its default name and opens it with its key', async () => {
  const p = await launcher();
  const { page } = p;
  await page.fill('#link', 'http://play.example.net/g/12/voice');
  await page.click('#addf button');
  assert.equal(await page.textContent('#bad'), 'That link is not valid. Copy the link of the server’s voice page (it ends with /voice).');
  assert.deepEqual(await p.list(), []);
  assert.equal(onVoice(p), false);

  await page.fill('#link', 'no link at all');
  await page.click('#addf button');
  assert.equal(await page.$eval('#link', (i) => i.validity.typeMismatch), true, 'the browser refuses what is not a URL');

  await page.fill('#link', ` ${A}/?k=a b&c#x `);
  await page.click('#addf button');
  await page.waitForURL((u) => isVoice(u.href));
  assert.equal(page.url(), `${A}?app=1&k=a%20b`);
  const stored = await page.evaluate(() => ({ ...localStorage }));
  await page.goBack();
  await settle(page);
  assert.equal(await page.textContent('#bad'), '');
  const list = await p.list();
  assert.equal(list.length, 1);
  assert.equal(list[0].u, A);
  assert.equal(list[0].n, 'Server #12 · play.example.net');
  assert.equal(typeof list[0].t, 'number');
  assert.equal(await page.evaluate(() => localStorage.getItem('zrk.last')), A);
  assert.ok(!JSON.stringify(stored).includes('a b') && !JSON.stringify(stored).includes('a%20b'), 'the key is never stored');
  await p.context.close();
});

test('adding a saved link keeps one entry and its name, and opening moves it to the front', async () => {
  const seed = { 'zrk.auto': '0', 'zrk.servers': JSON.stringify([{ u: B, n: 'FragZone' }, { u: A, n: 'Night Owls', t: 1 }, { u: C, n: 'Dust Bowl' }]) };
  const p = await launcher({ seed });
  assert.deepEqual(await p.cards(), ['FragZone', 'Night Owls', 'Dust Bowl']);
  await p.page.fill('#link', A + '/?k=zz');
  await p.page.click('#addf button');
  await p.page.waitForURL(`${A}?app=1&k=zz`);
  await p.page.goBack();
  await settle(p.page);
  assert.deepEqual(await p.cards(), ['Night Owls', 'FragZone', 'Dust Bowl']);
  // Opening from a card: no key, and the card moves first.
  await p.page.click('#list .card:nth-child(3)');
  await p.page.waitForURL(`${C}?app=1`);
  await p.page.goBack();
  await settle(p.page);
  const list = await p.list();
  assert.deepEqual(list.map((e) => e.n), ['Dust Bowl', 'Night Owls', 'FragZone']);
  assert.ok(list[0].t > 1 && list[1].t > 1 && list[2].t === undefined);
  assert.equal(await p.page.evaluate(() => localStorage.getItem('zrk.last')), C);
  await p.context.close();
});

test('the default name takes the language active when it was added, and keeps it', async () => {
  const p = await launcher({ locale: 'fr-FR', seed: { 'zrk.auto': '0' } });
  await p.page.fill('#link', C);
  await p.page.press('#link', 'Enter');
  await p.page.waitForURL(`${C}?app=1`);
  await p.page.goBack();
  await settle(p.page);
  assert.deepEqual(await p.cards(), ['Serveur #7 · cs.example.org']);
  assert.equal(await address(p), p.url, 'back on the launcher');
  await p.page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'language', { get: () => 'de-AT' }));
  await reload(p.page);
  assert.equal(await p.page.getAttribute('html', 'lang'), 'de');
  assert.equal(await p.page.textContent('h1'), 'Deine Voice-Server');
  assert.deepEqual(await p.cards(), ['Serveur #7 · cs.example.org']);
  await p.context.close();
});

test('names handed back by the voice page', async () => {
  const p = await launcher({ seed: { 'zrk.servers': JSON.stringify([{ u: A, n: 'Old name' }]) } });
  // The voice page hands the server's name back and returns; the page does not reopen it.
  await p.page.click('#list .card');
  await p.page.waitForURL(`${A}?app=1`);
  await handBack(p, 'zrk:' + JSON.stringify({ u: A + '?k=1', n: 'Night Owls' }));
  assert.equal(onVoice(p), false, 'coming back does not reopen the server');
  assert.deepEqual(await p.cards(), ['Night Owls']);
  assert.equal(await p.page.evaluate(() => window.name), '');
  assert.equal(p.voice.length, 1);

  // Further hand-backs delivered by reloads, with automatic opening off.
  await p.page.evaluate(() => localStorage.setItem('zrk.auto', '0'));
  const long = 'L'.repeat(70);
  const emoji = 'a'.repeat(59) + '😀';
  for (const [name, cards, windowNameAfter = ''] of [
    ['zrk:' + JSON.stringify({ u: A, n: long }), ['L'.repeat(60)]],
    ['zrk:' + JSON.stringify({ u: A, n: emoji }), ['a'.repeat(59)]],
    ['zrk:' + JSON.stringify({ u: A, n: '' }), ['a'.repeat(59)]],
    ['zrk:' + JSON.stringify({ u: A }), ['a'.repeat(59)]],
    ['zrk:' + JSON.stringify({ u: A, n: '<img src=x onerror="window.__pwned=1">' }), ['<img src=x onerror="window.__pwned=1">']],
    ['zrk:{"u":', ['<img src=x onerror="window.__pwned=1">']],
    ['zrk:' + JSON.stringify({ u: 'http://play.example.net/g/12/voice', n: 'Plain' }), ['<img src=x onerror="window.__pwned=1">']],
    // Another server than the one opened last: whatever page left it, it adds and renames nothing.
    ['zrk:' + JSON.stringify({ u: B + '/', n: 'FragZone' }), ['<img src=x onerror="window.__pwned=1">']],
    ['other:' + JSON.stringify({ u: C, n: 'x' }), ['<img src=x onerror="window.__pwned=1">'], 'other:' + JSON.stringify({ u: C, n: 'x' })],
  ]) {
    await p.page.evaluate((v) => { window.name = v; }, name);
    await reload(p.page);
    assert.deepEqual(await p.cards(), cards, name);
    assert.equal(await p.page.evaluate(() => window.name), windowNameAfter, name);
  }
  assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
  assert.equal(await p.page.$$eval('#list img', (i) => i.length), 0);
  assert.deepEqual(p.errors, []);
  await p.context.close();
});

test('card colours are stable per base link; initials fall back to "?"', async () => {
  const p = await launcher({ seed: { 'zrk.auto': '0', 'zrk.servers': JSON.stringify([{ u: A, n: 'Night Owls' }, { u: B, n: '★ ★ !!' }]) } });
  const palette = ['#ef2f37', '#7c5cff', '#1e9bff', '#18b37e', '#ff8a1f', '#e0459b', '#00a6a6', '#8a6cff'];
  const expected = (u) => { let h = 0; for (const c of u) h = (h * 31 + c.charCodeAt(0)) % 2 ** 32; return palette[h % 8]; };
  const rgb = (hex) => `rgb(${parseInt(hex.slice(1, 3), 16)}, ${parseInt(hex.slice(3, 5), 16)}, ${parseInt(hex.slice(5), 16)})`;
  const shown = () => p.page.$$eval('#list .av', (els) => els.map((e) => [e.textContent, e.style.backgroundImage]));
  const first = await shown();
  assert.equal(first[0][0], 'NO');
  assert.equal(first[1][0], '?');
  assert.ok(first[0][1].includes(rgb(expected(A))), first[0][1]);
  assert.ok(first[1][1].includes(rgb(expected(B))), first[1][1]);
  await reload(p.page);
  assert.deepEqual(await shown(), first);
  const got = await p.page.evaluate(() => [
    color('https://a.example/g/1/voice') === color('https://a.example/g/1/voice'),
    ...['Night Owls Clan', '★★★ !!!', '', '  dust   bowl ', 'élan vital', '𝒜lpha beta', 'x', 'Server #12 · play.example.net', '[CZ] 1v1 Arena'].map(initials),
  ]);
  assert.deepEqual(got, [true, 'NO', '?', '?', 'DB', 'ÉV', '𝒜B', 'X', 'S1', 'C1']);
  const whens = await p.page.evaluate(() => [when(undefined), when(new Date(2026, 2, 9, 7, 5).getTime()), when(NaN)]);
  assert.equal(whens[0], 'Not opened yet');
  assert.match(whens[1], /^Last used: (?=.*\b9\b)(?=.*\bMar\b)(?=.*\b07:05\b)/);
  assert.equal(whens[2], '');
  await p.context.close();
});

test('"open" and "welcome" in the fragment, and the address loses them', async () => {
  // welcome alone: the line shows, the address is bare, a reload does not greet again.
  const w = await launcher({ fragment: '#welcome=1' });
  assert.equal(await w.page.isVisible('#welcome'), true);
  assert.equal(await w.page.textContent('#welcome [data-t]'), 'Brenthollow is installed. You will find it on your desktop and in the Start menu.');
  assert.equal(await address(w), w.url);
  await reload(w.page);
  assert.equal(await w.page.isVisible('#welcome'), false);
  await w.context.close();

  // open: the server is added and opened with its key; coming back neither repeats it nor reopens.
  const p = await launcher({ fragment: '#open=' + formEncode(C + '?k=p q') + '&welcome=1' });
  await p.page.waitForURL(`${C}?app=1&k=p%20q`);
  await p.page.goBack();
  await settle(p.page);
  assert.equal(await address(p), p.url);
  assert.deepEqual(await p.cards(), ['Server #7 · cs.example.org']);
  assert.equal(await p.page.isVisible('#welcome'), false);
  assert.equal(p.voice.length, 1);

  // A running window that shows the page gets the next link as a fragment change; a server never
  // opened before waits for the user's click on its card.
  await p.page.evaluate((f) => { location.hash = f; }, 'open=' + formEncode(A));
  await p.page.waitForSelector('#offered .card');
  await p.page.click('#offered .card');
  await p.page.waitForURL(`${A}?app=1`);
  await p.page.goBack();
  await settle(p.page);
  assert.deepEqual((await p.list()).map((e) => e.u), [A, C]);
  await p.context.close();

  // An "open" that is not a voice link adds nothing.
  const bad = await launcher({ fragment: '#open=' + formEncode('http://play.example.net/g/1/voice') });
  assert.equal(onVoice(bad), false);
  assert.deepEqual(await bad.list(), []);
  await bad.context.close();
});

test('automatic opening of the last server: on, off, after deleting it, not after going back', async () => {
  const servers = JSON.stringify([{ u: A, n: 'Night Owls', t: 5 }, { u: B, n: 'FragZone' }]);
  const p = await launcher({ seed: { 'zrk.servers': servers, 'zrk.last': B } });
  await p.page.waitForURL(`${B}?app=1`); // opens the last server at once
  await p.page.goBack();
  await settle(p.page);
  assert.equal(onVoice(p), false, 'not again after going back');
  assert.deepEqual(await p.cards(), ['FragZone', 'Night Owls']);
  assert.equal(await p.page.isChecked('#autosw'), true);

  // Shown anew in the same window (the way back from an error page): the list, not the server.
  await p.go();
  assert.equal(onVoice(p), false, 'once in a window');
  assert.equal(p.voice.length, 1);
  assert.deepEqual(await p.cards(), ['FragZone', 'Night Owls'], 'the list shows anew');

  // Turned off with the switch: a fresh start shows the list.
  await p.page.click('.switch');
  assert.equal(await p.page.evaluate(() => localStorage.getItem('zrk.auto')), '0');
  await p.go();
  assert.equal(onVoice(p), false);
  await p.page.click('.switch');
  assert.equal(await p.page.evaluate(() => localStorage.getItem('zrk.auto')), '1');

  // Deleting the last server stops it, and deleting opens nothing.
  await p.page.hover('#list .card:nth-child(1)');
  assert.equal(await p.page.getAttribute('#list .card:nth-child(1) .del', 'title'), 'Remove from list');
  await p.page.click('#list .card:nth-child(1) .del');
  assert.deepEqual(await p.cards(), ['Night Owls']);
  assert.equal(onVoice(p), false);
  await p.go();
  assert.equal(onVoice(p), false);
  assert.equal(p.voice.length, 1);

  // Deleting the only one shows the empty state with its three steps.
  await p.page.hover('#list .card');
  await p.page.click('#list .card .del');
  assert.equal(await p.page.isVisible('.empty'), true);
  assert.deepEqual(await p.page.$$eval('.step b', (e) => e.map((x) => x.textContent)), ['Open the voice page', 'Press “Open in the app”', 'Talk with your friends']);
  assert.equal(await p.page.isVisible('#autosw'), false);
  assert.deepEqual(await p.list(), []);
  await p.context.close();
});

test('shown again from the back-forward cache, the page takes the name and opens nothing', async () => {
  const p = await launcher({ seed: { 'zrk.servers': JSON.stringify([{ u: A, n: 'Old' }]), 'zrk.last': A, 'zrk.auto': '0' } });
  await p.page.evaluate((v) => {
    localStorage.setItem('zrk.auto', '1');
    window.name = v;
    window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));
  }, 'zrk:' + JSON.stringify({ u: A, n: 'Night Owls' }));
  await settle(p.page);
  assert.deepEqual(await p.cards(), ['Night Owls']);
  assert.equal(onVoice(p), false);
  await p.context.close();
});

test('keyboard: Tab reaches a card and Enter opens it', async () => {
  const p = await launcher({ seed: { 'zrk.auto': '0', 'zrk.servers': JSON.stringify([{ u: A, n: 'Night Owls' }, { u: B, n: 'FragZone' }]) } });
  await p.page.focus('#autosw');
  await p.page.keyboard.press('Tab');
  assert.equal(await p.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Night Owls');
  await p.page.keyboard.press('Tab'); // the card's own buttons come next, then the next card
  await p.page.keyboard.press('Tab');
  await p.page.keyboard.press('Tab');
  assert.equal(await p.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'FragZone');
  await p.page.keyboard.press('Enter');
  await p.page.waitForURL(`${B}?app=1`);
  await p.context.close();
});

test('with the bridge the page names the exact address it opens, just before it goes there', async () => {
  const seed = { 'zrk.auto': '0', 'zrk.servers': JSON.stringify([{ u: B, n: 'FragZone' }]) };
  const p = await launcher({ seed });
  // What the page posts, kept across its navigations (each document has its own __sent).
  const posted = [];
  await p.page.exposeFunction('__record', (m) => posted.push(m));
  await p.page.addInitScript(() => {
    const send = window.chrome.webview.postMessage;
    window.chrome.webview.postMessage = (m) => { send(m); window.__record(m); };
  });
  const opens = () => posted.filter((m) => m.startsWith('open:'));
  const ways = [
    ['the add form, with a key', async () => { await p.page.fill('#link', ` ${C}/?k=a b&c `); await p.page.click('#addf button'); }],
    ['a card', async () => { await p.page.click('#list .card:nth-child(2)'); }],
    ['an address handed over by a second start', async () => {
      await p.page.evaluate((f) => { location.hash = f; }, 'open=' + formEncode(A));
      await p.page.click('#offered .card');
    }],
  ];
  for (const [how, act] of ways) {
    await p.go();
    posted.length = 0;
    await act();
    await p.page.waitForURL((u) => isVoice(u.href));
    assert.deepEqual(opens(), ['open:' + p.page.url()], how);
    assert.equal(posted.at(-1), 'open:' + p.page.url(), how + ': nothing after it');
  }
  assert.deepEqual(p.errors, []);
  await p.context.close();
});

test('in the window the page only asks: the host opens the server, the page never goes itself', async () => {
  const seed = { 'zrk.auto': '0', 'zrk.servers': JSON.stringify([{ u: B, n: 'FragZone' }]) };
  const p = await launcher({ seed, hostOpens: false });
  await p.page.click('#list .card');
  await p.page.waitForFunction(() => window.__sent.some((m) => m.startsWith('open:')));
  await settle(p.page);
  assert.deepEqual(await p.page.evaluate(() => window.__leaving), [], 'the page starts no navigation itself');
  assert.equal(onVoice(p), false);
  assert.deepEqual(p.voice, []);
  assert.deepEqual((await p.sent()).filter((m) => m.startsWith('open:')), [`open:${B}?app=1`]);
  await p.context.close();
});

test('the automatic open is asked as such, so the window may try it again; a click is a plain open', async () => {
  const seed = { 'zrk.servers': JSON.stringify([{ u: A, n: 'Night Owls' }, { u: B, n: 'FragZone' }]), 'zrk.last': B };
  const p = await launcher({ seed, hostOpens: false });
  await p.page.waitForFunction(() => window.__sent.some((m) => /^(open|auto):/.test(m)));
  const asks = async () => (await p.sent()).filter((m) => /^(open|auto):/.test(m));
  assert.deepEqual(await asks(), [`auto:${B}?app=1`]);
  await p.page.locator('#list .card', { hasText: 'Night Owls' }).click();
  await p.page.waitForFunction(() => window.__sent.at(-1).startsWith('open:'));
  assert.deepEqual(await asks(), [`auto:${B}?app=1`, `open:${A}?app=1`]);
  await p.context.close();
});

test('a link to a server never opened shows its card and opens only on a click', async () => {
  for (const bridge of [true, false]) {
    const p = await launcher({ bridge, fragment: '#open=' + formEncode(C + '?k=s3cret') });
    assert.equal(await p.page.isVisible('#offer'), true, `bridge ${bridge}`);
    assert.equal(await p.page.textContent('#offered .card .host'), 'cs.example.org');
    assert.equal(await p.page.$$eval('#offered .del', (d) => d.length), 0);
    assert.equal(onVoice(p), false, 'nothing opens by itself');
    assert.deepEqual(p.voice, []);
    assert.deepEqual(await p.list(), [], 'nothing is saved before the click');
    if (bridge) assert.deepEqual((await p.sent()).filter((m) => m.startsWith('open:')), []);
    assert.equal(await address(p), p.url, 'the address loses the link');
    await p.page.click('#offered .card .join');
    await p.page.waitForURL(`${C}?app=1&k=s3cret`);
    await p.page.goBack();
    await settle(p.page);
    assert.deepEqual((await p.list()).map((e) => e.u), [C], 'joined, it is saved');
    assert.equal(await p.page.isVisible('#offer'), false);
    assert.deepEqual(p.errors, []);
    await p.context.close();
  }
  // A saved server still opens at once.
  const saved = await launcher({ seed: { 'zrk.auto': '0', 'zrk.servers': JSON.stringify([{ u: A, n: 'Owls' }]) }, fragment: '#open=' + formEncode(A) });
  await saved.page.waitForURL(`${A}?app=1`);
  await saved.context.close();
});

test('a name handed back by a page of another server is ignored', async () => {
  const p = await launcher({ seed: { 'zrk.servers': JSON.stringify([{ u: A, n: 'Owls' }, { u: B, n: 'FragZone' }]) } });
  await p.page.click('#list .card:nth-child(1)');
  await p.page.waitForURL(`${A}?app=1`);
  // The page shown now is another site, which names the other saved server and a new one.
  await handBack(p, 'zrk:' + JSON.stringify({ u: B, n: 'Free Nitro' }));
  assert.deepEqual(await p.cards(), ['Owls', 'FragZone']);
  await p.page.evaluate(() => localStorage.setItem('zrk.auto', '0'));
  await p.page.evaluate((v) => { window.name = v; }, 'zrk:' + JSON.stringify({ u: C, n: 'Evil' }));
  await reload(p.page);
  assert.deepEqual(await p.cards(), ['Owls', 'FragZone']);
  assert.equal(await p.page.evaluate(() => window.name), '');
  await p.context.close();
});

test('window buttons, drag and double click with the bridge; "max:" swaps the icon', async () => {
  const p = await launcher({ seed: { 'zrk.auto': '0' } });
  const { page } = p;
  assert.deepEqual(await p.sent(), ['state'], '"state" once at load');
  assert.equal(await page.isVisible('#bmax'), true);
  await page.click('#bmin');
  await page.click('#bmax');
  await page.click('#bclose');
  await page.mouse.click(700, 22); // empty header
  await page.click('.ver');
  await page.click('#top .logo');
  await page.dblclick('#top .grow');
  await page.click('h1');
  await page.mouse.click(700, 22, { button: 'right' });
  assert.deepEqual(await p.sent(), ['state', 'min', 'max', 'close', 'drag', 'drag', 'drag', 'drag', 'max']);
  const icon = () => page.evaluate(() => [...document.querySelectorAll('#bmax svg')].map((s) => getComputedStyle(s).display !== 'none'));
  assert.deepEqual(await icon(), [true, false]);
  await p.host('max:1');
  assert.deepEqual(await icon(), [false, true]);
  await p.host('max:0');
  assert.deepEqual(await icon(), [true, false]);
  assert.equal(await page.textContent('.ver'), 'Windows · 2.0');
  assert.equal(await page.getAttribute('#top .logo', 'alt'), 'Brenthollow');
  await p.context.close();
});

test('without the bridge: no window buttons, the list still works, nothing from the network', async () => {
  const p = await launcher({ bridge: false, seed: { 'zrk.auto': '0' } });
  assert.equal(await p.page.isVisible('#bmax'), false);
  assert.equal(await p.page.isVisible('#top'), true);
  assert.deepEqual(p.requests.filter((u) => !isLauncher(u)), []);
  assert.ok(p.requests.some((u) => u.endsWith('/logo.svg')));
  assert.equal(await imagesLoaded(p.page), true);
  await p.page.mouse.click(700, 22);
  await p.page.fill('#link', A);
  await p.page.click('#addf button');
  await p.page.waitForURL(`${A}?app=1`);
  assert.deepEqual(p.errors, []);
  await p.context.close();
});

test('a corrupt or hostile saved list counts as empty or loses its bad entries', async () => {
  const good = { u: A, n: '<b>Owls</b>', t: 'soon' };
  for (const [value, cards] of [
    ['not json', []],
    ['null', []],
    ['{"u":"' + A + '"}', []],
    ['"text"', []],
    [JSON.stringify([1, null, 'x', [], { u: 'javascript:alert(1)//g/1/voice' }, { u: A + '/' }, { u: 'http://e.net/g/1/voice' }, good, { u: A, n: 'dup' }, { u: B, n: 42 }]),
      ['<b>Owls</b>', 'Server #3 · panel.fragzone.eu']],
  ]) {
    const p = await launcher({ seed: { 'zrk.servers': value, 'zrk.last': 'javascript:alert(1)' } });
    assert.equal(onVoice(p), false, value);
    assert.deepEqual(await p.cards(), cards, value);
    assert.deepEqual(p.errors, [], value);
    if (cards.length) assert.equal(await p.page.textContent('#list .card .wt'), 'Not opened yet');
    await p.page.fill('#link', C);
    await p.page.click('#addf button');
    await p.page.waitForURL(`${C}?app=1`);
    await p.page.goBack();
    await settle(p.page);
    assert.equal((await p.list())[0]?.u, C, 'the next save replaces the bad value');
    await p.context.close();
  }
});

test('storage that refuses every use leaves the page working', async () => {
  const p = await openPage(browser, 'about:blank');
  await p.context.route('https://**/*', (r) => r.fulfill({ contentType: 'text/html', body: 'voice' }));
  await p.page.addInitScript(() => {
    for (const m of ['getItem', 'setItem']) Storage.prototype[m] = () => { throw new DOMException('denied', 'SecurityError'); };
  });
  await p.page.goto(web.url('index.html'));
  assert.equal(await p.page.isVisible('.empty'), true);
  assert.equal(await imagesLoaded(p.page), true, 'its own files load from its file address');
  await p.page.fill('#link', A);
  await p.page.click('#addf button');
  await p.page.waitForURL(`${A}?app=1`);
  assert.deepEqual(p.errors, []);
  await p.context.close();
});

test('screenshots: empty list, several servers and the welcome line, in English and German', async () => {
  const now = Date.now();
  const servers = JSON.stringify([
    { u: A, n: 'Night Owls Clan', t: now - 3600e3 },
    { u: B, n: 'FragZone Competitive 5v5', t: now - 2 * 86400e3 },
    { u: 'https://voice.dustbowl.gg/g/7/voice', n: '★ Dust Bowl ★ Surf & Bhop', t: now - 9 * 86400e3 },
    { u: C, n: 'Server #7 · cs.example.org' },
    { u: 'https://retro.lan-party.de/g/44/voice', n: 'Retro LAN Party: Mittwochabend für alle Freunde der alten Schule' },
  ]);
  for (const locale of ['en-US', 'de-DE']) {
    const l = locale.slice(0, 2);
    for (const [name, seed, fragment] of [
      ['empty', { 'zrk.auto': '0' }, ''],
      ['servers', { 'zrk.auto': '1', 'zrk.servers': servers }, ''],
      ['welcome', { 'zrk.auto': '0' }, '#welcome=1'],
    ]) {
      const p = await launcher({ locale, seed, fragment });
      if (name === 'servers') await p.page.hover('#list .card:nth-child(2)');
      else await p.page.mouse.move(640, 500);
      await animationsDone(p.page);
      await p.page.screenshot({ path: join(shotDir, `launcher-${name}-${l}.png`) });
      assert.deepEqual(p.errors, []);
      await p.context.close();
    }
  }
});

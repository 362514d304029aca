// The setup page in headless Chromium, loaded from a file address with a scripted bridge, as the
// setup window shows it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startBrowser, webCopy, openPage, animationsDone, shotDir, languages, imagesLoaded } from './harness.mjs';

let browser, web;
before(async () => { browser = await startBrowser(); web = webCopy(); mkdirSync(shotDir, { recursive: true }); });
after(async () => { await browser?.close(); web?.remove(); });

const size = { width: 620, height: 460 };
const target = 'https://play.example.net:8443/g/12/voice?k=abc';
const withTarget = () => web.url('setup.html') + '#srv=' + encodeURIComponent(target).replace(/%20/g, '+');

async function setup(opts = {}) {
  const p = await openPage(browser, opts.url || web.url('setup.html'), { viewport: size, ...opts });
  p.shown = (sel) => p.page.isVisible(sel);
  return p;
}

test('language follows the first two letters of the browser tag, English otherwise', async () => {
  for (const [locale, lang, title] of [
    ['de-AT', 'de', 'Brenthollow installieren'],
    ['pt-BR', 'en', 'Install Brenthollow'],
    ['fr-CA', 'fr', 'Installer Brenthollow'],
    ['en-GB', 'en', 'Install Brenthollow'],
  ]) {
    const { page, context } = await setup({ locale });
    assert.equal(await page.getAttribute('html', 'lang'), lang, locale);
    assert.equal(await page.textContent('h1'), title, locale);
    await context.close();
  }
});

// The English texts are the product's own words and must stand exactly as written.
const english = {
  title: 'Install Brenthollow',
  sub: 'Your game servers’ voice in one app: channels, chat, camera, screen sharing and calls.',
  srv: 'Opens straight on',
  desk: 'Add a desktop icon',
  auto: 'Start with Windows (minimized)',
  install: 'Install',
  ready: 'Brenthollow is installed',
  readyd: 'You will find it in the Start menu and on your desktop.',
  open: 'Open Brenthollow',
};
const steps = { files: 'Copying the app…', shortcuts: 'Creating shortcuts…', links: 'Registering voice links…', finish: 'Almost done…' };

test('every language fills every text; English reads exactly as written', async () => {
  const seen = {};
  for (const lang of languages) {
    const { page, context, host, errors } = await setup({ locale: lang });
    const texts = await page.$$eval('[data-t]', (els) => Object.fromEntries(els.map((e) => [e.dataset.t, e.textContent])));
    for (const key of [...Object.keys(english), 'fine']) assert.ok(texts[key], `${lang}: ${key} is empty`);
    for (const key of Object.keys(steps)) {
      await host(`p:50:${key}`);
      texts[key] = await page.textContent('#step');
      assert.ok(texts[key], `${lang}: step ${key} is empty`);
    }
    await host('err:x');
    texts.fail = (await page.textContent('#errtx')).slice(0, -2);
    assert.ok(texts.fail, `${lang}: fail is empty`);
    assert.deepEqual(errors, []);
    seen[lang] = texts;
    await context.close();
  }
  const en = seen.en;
  for (const [key, text] of Object.entries({ ...english, ...steps, fail: 'The installation failed:' })) assert.equal(en[key], text, key);
  assert.match(en.fine, /^Installs just for you, no administrator rights needed · \S/);
  // A translation left in English is a missing translation (the product name aside).
  for (const lang of languages.filter((l) => l !== 'en')) {
    for (const key of ['title', 'sub', 'desk', 'auto', 'readyd', 'fail', 'files']) assert.notEqual(seen[lang][key], en[key], `${lang}: ${key}`);
  }
});

test('the server chip shows the host of the target from "#srv="', async () => {
  for (const [fragment, chip] of [
    ['#srv=' + encodeURIComponent(target), 'Opens straight on\u00a0play.example.net'],
    ['#srv=https%3A%2F%2Fvoice.example.org%2Fpanel%2Fg%2F3%2Fvoice', 'Opens straight on\u00a0voice.example.org'],
    ['', null],
    ['#srv=', null],
    ['#srv=not+a+link', null],
  ]) {
    const { page, context } = await setup({ url: web.url('setup.html') + fragment });
    assert.equal(await page.isVisible('#chip'), chip !== null, fragment);
    if (chip) assert.equal(await page.textContent('#chip .lbl'), chip);
    await context.close();
  }
});

test('Install sends both check boxes as "Desk" and "Auto" and turns the page busy', async () => {
  for (const [desk, auto] of [[true, false], [false, false], [true, true], [false, true]]) {
    const p = await setup({ url: withTarget() });
    const { page } = p;
    assert.equal(await page.isChecked('#desk'), true, 'desktop icon ticked at first');
    assert.equal(await page.isChecked('#auto'), false, 'autostart not ticked at first');
    await page.setChecked('#desk', desk);
    await page.setChecked('#auto', auto);
    await page.click('#install');
    assert.deepEqual(await p.sent(), [`install:{"Desk":${desk},"Auto":${auto}}`]);
    assert.equal(await page.getAttribute('body', 'class'), 'busy');
    for (const sel of ['#opts', '#install', '#chip']) assert.equal(await p.shown(sel), false, sel);
    assert.equal(await p.shown('#prog'), true);
    await p.context.close();
  }
});

test('progress moves the bar over 0.45 s and names the step; an unknown step empties the text', async () => {
  const p = await setup();
  const { page } = p;
  await page.click('#install');
  assert.equal(await page.$eval('#bar', (b) => getComputedStyle(b).transitionDuration), '0.45s');
  const bar = () => page.$eval('#bar', (b) => b.style.width);
  await p.host('p:40:shortcuts');
  assert.equal(await bar(), '40%');
  assert.equal(await page.textContent('#step'), 'Creating shortcuts…');
  await p.host('p:60:unknown');
  assert.equal(await bar(), '60%');
  assert.equal(await page.textContent('#step'), '');
  await p.host('p:70:constructor');
  assert.equal(await page.textContent('#step'), '', 'only the table\'s own keys count');
  await p.host('something else');
  assert.equal(await bar(), '70%');
  assert.equal(await page.getAttribute('body', 'class'), 'busy');
  await p.context.close();
});

test('"done" shows the finished view, whose button sends "launch"', async () => {
  const p = await setup({ url: withTarget() });
  const { page } = p;
  await page.click('#install');
  for (const m of ['p:20:files', 'p:40:shortcuts', 'p:80:links', 'p:100:finish', 'done']) await p.host(m);
  assert.equal(await page.getAttribute('body', 'class'), 'finished');
  for (const sel of ['#opts', '#install', '#prog', '#err']) assert.equal(await p.shown(sel), false, sel);
  assert.equal(await p.shown('#fin'), true);
  assert.equal(await page.textContent('#fin h2'), 'Brenthollow is installed');
  await page.click('#open');
  assert.deepEqual((await p.sent()).slice(1), ['launch']);
  await p.context.close();
});

test('"err:" brings the options back with the error line, and Install starts again', async () => {
  const p = await setup();
  const { page } = p;
  await page.setChecked('#desk', false);
  await page.click('#install');
  await p.host('p:20:files');
  await p.host('p:40:shortcuts');
  await p.host('err:create folder C:\\Users\\x\\AppData\\Local\\Brenthollow: Access is denied. <img src=x onerror="window.__pwned=1">');
  assert.equal(await page.getAttribute('body', 'class'), '');
  assert.equal(await page.textContent('#errtx'),
    'The installation failed: create folder C:\\Users\\x\\AppData\\Local\\Brenthollow: Access is denied. <img src=x onerror="window.__pwned=1">');
  assert.equal(await page.$$eval('#err img', (i) => i.length), 0, 'the host text is text, not markup');
  for (const sel of ['#err', '#opts', '#install']) assert.equal(await p.shown(sel), true, sel);
  assert.equal(await page.isChecked('#desk'), false, 'the options keep their state');
  assert.equal(await page.$eval('#bar', (b) => b.style.width), '40%', 'the bar keeps its last width');
  await page.click('#install');
  assert.equal(await p.shown('#err'), false);
  assert.deepEqual(await p.sent(), ['install:{"Desk":false,"Auto":false}', 'install:{"Desk":false,"Auto":false}']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await p.context.close();
});

test('the caption bar sends "min", "close" and "drag", and looks as the window expects', async () => {
  const p = await setup();
  const { page } = p;
  await page.click('#bmin');
  await page.click('#bclose');
  await page.mouse.move(300, 19);
  await page.mouse.down();
  await page.mouse.up();
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await page.click('h1');
  assert.deepEqual(await p.sent(), ['min', 'close', 'drag']);

  const look = await page.evaluate(() => {
    const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
    return {
      bg: css('body', 'backgroundColor'), cap: document.getElementById('cap').offsetHeight,
      min: document.getElementById('bmin').offsetWidth, close: document.getElementById('bclose').offsetWidth,
      select: css('body', 'userSelect'), title: document.title,
      caption: document.querySelector('#cap .ct').textContent,
    };
  });
  assert.deepEqual(look, { bg: 'rgb(11, 13, 18)', cap: 38, min: 46, close: 46, select: 'none', title: 'Brenthollow Setup', caption: 'Brenthollow Setup' });
  await page.hover('#bclose');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('bclose')).backgroundColor === 'rgb(232, 17, 35)');
  // Nothing on the page can be selected, not even by select-all.
  assert.equal(await page.evaluate(() => { document.execCommand('selectAll'); return String(getSelection()).trim(); }), '');
  await p.context.close();
});

test('without the bridge the page still renders and sends nothing; nothing loads from the network', async () => {
  const requests = [];
  const p = await openPage(browser, 'about:blank', { bridge: false, viewport: size });
  p.page.on('request', (r) => requests.push(r.url()));
  await p.page.goto(withTarget());
  assert.equal(await p.page.isVisible('#chip'), true);
  await p.page.click('#install');
  assert.equal(await p.page.isVisible('#prog'), true);
  assert.deepEqual(p.errors, []);
  assert.ok(requests.length >= 3, 'the page, its images');
  assert.deepEqual(requests.filter((u) => !u.startsWith('file:')), []);
  assert.equal(await imagesLoaded(p.page), true, 'mark and word mark load');
  await p.context.close();
});

test('screenshots of the four states', async () => {
  const long = 'err:create folder C:\\Users\\Anna Maria\\AppData\\Local\\Brenthollow: Access is denied.';
  for (const [name, locale, script] of [
    ['options', 'en-US', []],
    ['busy', 'en-US', ['install', 'p:20:files', 'p:40:shortcuts']],
    ['finished', 'en-US', ['install', 'p:100:finish', 'done']],
    ['error', 'en-US', ['install', 'p:20:files', 'p:40:shortcuts', long]],
    ['options', 'de-DE', []],
    ['error', 'de-DE', ['install', 'p:20:files', 'p:40:shortcuts', long]],
  ]) {
    const p = await setup({ url: withTarget(), locale });
    for (const step of script) {
      if (step === 'install') await p.page.click('#install');
      else await p.host(step);
    }
    await p.page.mouse.move(0, 200);
    await animationsDone(p.page); // the bar's slide ends before the picture
    await p.page.screenshot({ path: join(shotDir, `setup-${name}-${locale.slice(0, 2)}.png`) });
    assert.deepEqual(p.errors, []);
    await p.context.close();
  }
});

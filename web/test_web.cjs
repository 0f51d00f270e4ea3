// test_web.cjs — the browser test: serves the published folder on 127.0.0.1 and drives Debian's
// chromium headless through puppeteer-core. Checks the folder's contents, that every failure
// to start is said on the page, that the demo plays as a player should (loading bar, hidden
// tab, pauses from outside, a frozen page, the end and watching again, crisp scaling), and that
// ?frame=<ms> gives the native zolm-render frame, byte for byte (SHA-256).
// Usage: node test_web.cjs <build-web> <native build> <puppeteer modules> [ms ...]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');
const { execFileSync } = require('child_process');
const { serve, launch, sleep } = require('./harness.cjs');

const [webDir, buildDir, modules, ...times] = process.argv.slice(2).map((a, i) => (i < 3 ? path.resolve(a) : a));
const failures = path.join(buildDir, 'failures');
const runDir = path.join(buildDir, 'web-obj', 'files');  // the scripts and pictures the page preloads

// SHA-256 of the pixel bytes of the P6 file the native tool writes for time ms.
function nativeSha(ms) {
  const out = path.join(failures, `web_native_${ms}.ppm`);
  fs.mkdirSync(failures, { recursive: true });
  execFileSync(path.join(buildDir, 'zolm-render'), ['frame', String(ms), out], { cwd: runDir });
  const bytes = fs.readFileSync(out);
  fs.unlinkSync(out);
  // Header: P6, width, height, maxval, each followed by one whitespace byte.
  let fields = 0, i = 0;
  while (fields < 4) {
    while (/\s/.test(String.fromCharCode(bytes[i]))) ++i;
    while (!/\s/.test(String.fromCharCode(bytes[i]))) ++i;
    ++fields;
  }
  return crypto.createHash('sha256').update(bytes.subarray(i + 1)).digest('hex');
}

// The published data package with its script's first include misspelt (same length, so the
// package's file table still fits).
function packageWithBrokenScript() {
  const data = zlib.gunzipSync(fs.readFileSync(path.join(webDir, 'index.data')));
  const at = data.indexOf('include intro.dsc');
  if (at < 0) throw new Error('index.data: no "include intro.dsc" to break');
  data.write('include intrX.dsc', at);
  return zlib.gzipSync(data);
}

async function withPage(browser, url, check, prepare = async () => {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', e => errors.push(String(e)));
  page.on('response', r => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  try {
    await prepare(page);
    await page.goto(url);
    return await check(page, errors);
  } catch (e) {
    const shot = path.join(failures, `web_${url.replace(/[^a-z0-9]+/gi, '_').slice(-40)}.png`);
    fs.mkdirSync(failures, { recursive: true });
    await page.screenshot({ path: shot }).catch(() => {});
    throw new Error(`${url}: ${e.message} (screenshot ${shot})`);
  } finally {
    await page.close();
  }
}

const pageValue = (page, expression) => page.evaluate(expression);
const messagesOf = page => page.$eval('#messages', e => e.textContent);

// The folder to publish holds what the page loads and nothing else, and stays small.
function checkFolder() {
  const listing = [];
  const walk = dir => {
    for (const entry of fs.readdirSync(path.join(webDir, dir), { withFileTypes: true })) {
      const name = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(name); else listing.push(name);
    }
  };
  walk('');
  listing.sort();
  const expected = ['data/music.ogg', 'index.data', 'index.html', 'index.js', 'index.wasm'];
  if (listing.join(' ') !== expected.join(' ')) throw new Error(`the folder holds ${listing.join(' ')}, not ${expected.join(' ')}`);
  const total = listing.reduce((sum, name) => sum + fs.statSync(path.join(webDir, name)).size, 0);
  if (total >= 6e6) throw new Error(`the folder holds ${total} bytes, not under 6 MB`);
  console.log(`ok   the folder to publish: ${listing.join(' ')}, ${total} bytes`);
}

// Each failure to start: its message on the page (not only on the console), Play never
// offered. "under" is the server's fault set; "prepare" changes the browser before the page.
const startFailures = [
  { name: 'no data package', under: 'no-data', expect: /^index\.data: could not be downloaded \(HTTP 404 Not Found\)$/m },
  { name: 'no wasm', under: 'no-wasm', expect: /^index\.wasm: could not be downloaded \(HTTP 404 Not Found\)$/m },
  { name: 'no runtime script', under: 'no-js', expect: /^index\.js: could not be downloaded \(HTTP 404 Not Found\)$/m },
  { name: 'a damaged wasm', under: 'bad-wasm', expect: /^index\.wasm: the browser cannot run it \(CompileError/m },
  { name: 'a damaged data package', under: 'bad-data', expect: /^index\.data: damaged, it does not unpack/m },
  { name: 'no music', under: 'no-music',
    expect: /^failed to load music\ndata\/music\.ogg: could not be downloaded \(HTTP 404 Not Found\)$/m },
  { name: 'damaged music', under: 'bad-music', expect: /^failed to load music\ndata\/music\.ogg: the browser cannot play it \(.+\)$/m },
  { name: 'a broken script', under: 'bad-script',
    expect: /^demoscript:\d+: include intrX\.dsc: No such file or directory\n(.*\n)*ERROR: bad demoscript$/m },
  { name: 'no WebAssembly', expect: /^This browser has no WebAssembly: the demo cannot run here\.$/m,
    prepare: page => page.evaluateOnNewDocument(() => { delete window.WebAssembly; }) },
  { name: 'opened as a file', file: true, expect: /opened as a file(.*\n)+ +python3 -m http\.server\n/m },
];

async function checkStartFailures(browser, base) {
  for (const c of startFailures) {
    const url = c.file ? `file://${webDir}/index.html` : `${base}/${c.under || 'ok'}/index.html`;
    await withPage(browser, url, async page => {
      await page.waitForSelector('body[data-stage="failed"]', { timeout: 120000 });
      const text = await messagesOf(page);
      if (!c.expect.test(text)) throw new Error(`says ${JSON.stringify(text)}`);
      if (!await page.$eval('#play', b => b.disabled)) throw new Error('Play is offered');
      console.log(`ok   ${c.name}: said on the page`);
    }, c.prepare).catch(e => fail(`${c.name}: ${e.message}`));
  }
  // A phone gets no hints about keys it does not have.
  await withPage(browser, `${base}/ok/index.html`, async page => {
    await page.waitForSelector('#play:not([disabled])', { timeout: 120000 });
    if (await page.$eval('.keys', e => getComputedStyle(e).display !== 'none')) throw new Error('key hints shown');
    console.log('ok   no key hints on a touch screen');
  }, page => page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }))
    .catch(e => fail(`touch screen: ${e.message}`));
  // Without Ogg Vorbis the demo runs silently, after a notice on the start screen.
  await withPage(browser, `${base}/ok/index.html`, async page => {
    await page.waitForSelector('#play:not([disabled])', { timeout: 120000 });
    const notice = await page.$eval('#notice', e => e.textContent);
    if (!/cannot play Ogg Vorbis/.test(notice)) throw new Error(`notice ${JSON.stringify(notice)}`);
    console.log('ok   no Ogg Vorbis: a notice, and Play');
  }, page => page.evaluateOnNewDocument(() => { HTMLMediaElement.prototype.canPlayType = () => ''; }))
    .catch(e => fail(`no Ogg Vorbis: ${e.message}`));
}

// The picture is drawn at a whole number of device pixels per pixel, on whole device pixels.
async function checkScaling(page) {
  const keysShown = () => page.$eval('.keys', e => getComputedStyle(e).display !== 'none');
  if (!await keysShown()) throw new Error('no key hints with a mouse and keyboard');
  for (const [width, height, factor] of [[1920, 1080, 1], [1536, 864, 1.25], [1280, 720, 1.5], [960, 540, 2], [390, 844, 3]]) {
    await page.setViewport({ width, height, deviceScaleFactor: factor });
    // The page fits the picture on the resize and resolution events that follow.
    // CSS lengths are kept in 64ths of a CSS pixel: up to 3 / 64 device pixels off at 3x.
    const whole = v => Math.abs(v - Math.round(v)) < 0.05;
    let box;
    for (let tries = 0; tries < 50; ++tries, await sleep(100)) {
      box = await page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { ratio: devicePixelRatio, scale: r.width * devicePixelRatio / 640,
                 left: r.left * devicePixelRatio, top: r.top * devicePixelRatio };
      });
      if (box.ratio === factor && whole(box.scale) && Math.round(box.scale) >= 1 && whole(box.left) && whole(box.top)) break;
    }
    if (box.ratio !== factor || !whole(box.scale) || Math.round(box.scale) < 1 || !whole(box.left) || !whole(box.top))
      throw new Error(`at ${width} x ${height} x ${factor}: scale ${box.scale}, at ${box.left}, ${box.top} device pixels`);
  }
  console.log('ok   whole device pixels at display scaling 1, 1.25, 1.5, 2 and 3');
  await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
}

const stageIs = (page, stage, timeout = 60000) => page.waitForSelector(`body[data-stage="${stage}"]`, { timeout });
const framesOf = page => pageValue(page, 'shownFrames');

// Hidden behind another tab, the page draws nothing; in front again, it draws.
async function checkHidden(browser, page) {
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  const before = await framesOf(page);
  await sleep(2000);
  const after = await framesOf(page);
  await other.close();
  await page.bringToFront();
  if (after !== before) throw new Error(`hidden, it drew ${after - before} frames`);
  await page.waitForFunction(n => shownFrames > n, { timeout: 30000 }, after);
  console.log('ok   a hidden tab draws nothing');
}

// The music paused from outside pauses the picture; on resume (Space) the time goes on from
// where it stood, never back, and the pause is not counted.
async function checkMusicPause(page) {
  await pageValue(page, 'music.pause()');
  await stageIs(page, 'paused', 10000);
  await sleep(300);  // a frame already due may still be drawn at the time the pause stopped at
  const stood = await pageValue(page, '[zolmClock(), shownFrames]');
  await sleep(1500);
  const still = await pageValue(page, '[zolmClock(), shownFrames]');
  if (still.join() !== stood.join()) throw new Error(`paused, time and frames went ${stood} -> ${still}`);
  const resumedAt = await pageValue(page, 'performance.now()');
  await page.keyboard.press('Space');
  await stageIs(page, 'playing', 10000);
  for (let i = 0; i < 10; ++i) {
    await sleep(100);
    const [t, now] = await pageValue(page, '[zolmClock(), performance.now()]');
    if (t < stood[0]) throw new Error(`after the pause the time went back from ${stood[0]} to ${t}`);
    if (t - stood[0] > now - resumedAt + 100) throw new Error(`the pause was counted: ${stood[0]} -> ${t}`);
  }
  console.log('ok   the music paused from outside pauses the picture; Space resumes it without a jump');
}

// A page frozen and thawed by the browser goes on playing, music and picture, without a jump back.
async function checkFreeze(page) {
  const session = await page.target().createCDPSession();
  const before = await pageValue(page, 'zolmClock()');
  await session.send('Page.setWebLifecycleState', { state: 'frozen' });
  await sleep(1000);
  await session.send('Page.setWebLifecycleState', { state: 'active' });
  // Freezing hid the page, as browsers freeze only hidden ones; it shows again once another
  // tab has had the front.
  const other = await page.browser().newPage();
  await other.bringToFront();
  await other.close();
  await page.bringToFront();
  await page.waitForFunction(() => stage() === 'playing' && !music.paused, { timeout: 10000 });
  const after = await pageValue(page, 'zolmClock()');
  await session.detach();
  if (after < before) throw new Error(`thawed, the time went back from ${before} to ${after}`);
  await page.waitForFunction(n => shownFrames > n, { timeout: 30000 }, await framesOf(page));
  console.log('ok   a frozen and thawed page plays on with its music');
}

// Escape ends the demo two seconds later; the end screen offers to watch again, from the start.
async function checkEndAndAgain(page) {
  await page.keyboard.press('Escape');
  await stageIs(page, 'over', 30000);
  if (!await pageValue(page, 'music.paused')) throw new Error('the music plays on after the end');
  await page.click('#again');
  await stageIs(page, 'playing', 30000);
  const frames = await framesOf(page);
  await page.waitForFunction(n => shownFrames > n, { timeout: 30000 }, frames);
  const t = await pageValue(page, 'zolmClock()');
  if (t > 20000) throw new Error(`watching again starts at ${t} ms`);
  console.log('ok   the end screen, and watching again from the start');
}

async function checkDemo(browser, base) {
  let musicRequests = 0;
  await withPage(browser, `${base}/ok/index.html`, async (page, errors) => {
    await page.waitForSelector('#play:not([disabled])', { timeout: 120000 });
    if (await pageValue(page, 'document.activeElement.id') !== 'play') throw new Error('Play has no focus');
    if (await page.$eval('#download', e => e.value) !== 1) throw new Error('Play before the downloads are complete');
    await checkScaling(page);
    await page.click('#play');
    await stageIs(page, 'playing', 300000);
    await page.waitForFunction(() => firstFrameAt > 0, { timeout: 30000 });
    const bars = await pageValue(page, 'loadingBars');
    if (bars.length < 10 || bars.some((b, i) => i && b <= bars[i - 1]) || bars[bars.length - 1] !== 1)
      throw new Error(`the loading bar was painted at ${bars.join(' ')}`);
    console.log(`ok   the loading bar was painted in ${bars.length} rising steps`);
    const [longest, firstFrame] = await pageValue(page, `[Math.max(0, ...longTasks.filter(t => t.startTime >= clickedAt)
                                                          .map(t => t.duration)), firstFrameAt - clickedAt]`);
    console.log(`     (figures: longest task after the click ${longest ? Math.round(longest) + ' ms' : 'none over 50 ms'}, ` +
                `click to first demo frame ${Math.round(firstFrame)} ms)`);
    await sleep(1000);
    const text = (await messagesOf(page)).replace(/^the music could not start.*\n?/m, '');
    if (errors.length || text.trim()) throw new Error(`errors: ${errors.join(' | ')} ${text}`);
    console.log('ok   the page starts the demo without a message or console error');
    await checkHidden(browser, page);
    await checkMusicPause(page);
    await checkFreeze(page);
    await checkEndAndAgain(page);
    if (musicRequests !== 1) throw new Error(`the music was requested ${musicRequests} times`);
  }, page => page.on('request', r => { if (r.url().endsWith('/music.ogg')) ++musicRequests; }))
    .catch(e => fail(e.message));
}

async function checkFrames(browser, base) {
  for (const ms of times) {
    const expected = nativeSha(ms);
    let music = false;
    await withPage(browser, `${base}/ok/index.html?frame=${ms}`, async (page, errors) => {
      await page.waitForFunction(() => document.getElementById('frame-sha256').textContent.length === 64,
                                 { timeout: 300000 });
      const got = await page.$eval('#frame-sha256', e => e.textContent);
      if (got !== expected) throw new Error(`frame ${ms}: browser ${got}, native ${expected}`);
      if (errors.length) throw new Error(`frame ${ms}: console errors ${errors.join(' | ')}`);
      if (music) throw new Error(`frame ${ms}: the music was fetched`);
      console.log(`ok   frame ${ms} ms ${got}`);
    }, page => page.on('request', r => { music = music || r.url().endsWith('/music.ogg'); }))
      .catch(e => fail(e.message));
  }
}

let failed = 0;
function fail(message) { console.log('FAIL ' + message); ++failed; }

async function main() {
  try { checkFolder(); } catch (e) { fail(e.message); }
  const wasm = fs.readFileSync(path.join(webDir, 'index.wasm'));
  const server = await serve(webDir, {
    ok: {}, 'no-data': { 'index.data': null }, 'no-wasm': { 'index.wasm': null }, 'no-js': { 'index.js': null },
    'bad-wasm': { 'index.wasm': wasm.subarray(0, wasm.length >> 1) },
    'bad-data': { 'index.data': fs.readFileSync(path.join(webDir, 'index.data')).subarray(0, 100000) },
    'no-music': { 'data/music.ogg': null }, 'bad-music': { 'data/music.ogg': crypto.randomBytes(200000) },
    'bad-script': { 'index.data': packageWithBrokenScript() },
  });
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await launch(modules);
  try {
    await checkStartFailures(browser, base);
    await checkDemo(browser, base);
    await checkFrames(browser, base);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failed ? `${failed} web check(s) failed` : 'all web checks passed');
  process.exit(failed ? 1 : 0);
}

main().catch(e => { console.error(e); process.exit(1); });

// test_web.cjs — the browser test: serves build-web/ on 127.0.0.1, drives Debian's chromium
// headless through puppeteer-core, and checks that the page starts the demo without a console
// error and that ?frame=<ms> gives the native zolm-render frame, byte for byte (SHA-256).
// Usage: node test_web.cjs <build-web> <native build> <puppeteer modules> [ms ...]
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const crypto = require('crypto');
const { execFileSync } = require('child_process');

const [webDir, buildDir, modules, ...times] = process.argv.slice(2).map((a, i) => (i < 3 ? path.resolve(a) : a));
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const failures = path.join(buildDir, 'failures');
const runDir = path.join(webDir, 'files');  // the scripts and pictures the page preloads

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.ogg': 'audio/ogg' };
function serve() {
  const server = http.createServer((req, res) => {
    const file = path.join(webDir, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(webDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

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

async function withPage(browser, url, check) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', e => errors.push(String(e)));
  page.on('response', r => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  try {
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

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--mute-audio',
           '--autoplay-policy=no-user-gesture-required'],
  });
  let failed = 0;
  const fail = message => { console.log('FAIL ' + message); ++failed; };
  try {
    // The start screen, the loading screen, then the demo with no console error.
    await withPage(browser, base, async (page, errors) => {
      await page.waitForSelector('#play:not([disabled])', { timeout: 60000 });
      await page.click('#play');
      await page.waitForSelector('body[data-stage="playing"]', { timeout: 300000 });
      await new Promise(r => setTimeout(r, 2000));
      const text = await page.$eval('#messages', e => e.textContent);
      const music = text.replace(/^the music could not start.*\n?/m, '');
      if (errors.length || music.trim()) throw new Error(`errors: ${errors.join(' | ')} ${music}`);
      console.log('ok   the page starts the demo without a console error');
    }).catch(e => fail(e.message));

    for (const ms of times) {
      const expected = nativeSha(ms);
      await withPage(browser, `${base}?frame=${ms}`, async (page, errors) => {
        await page.waitForFunction(() => document.getElementById('frame-sha256').textContent.length === 64,
                                   { timeout: 300000 });
        const got = await page.$eval('#frame-sha256', e => e.textContent);
        if (got !== expected) throw new Error(`frame ${ms}: browser ${got}, native ${expected}`);
        if (errors.length) throw new Error(`frame ${ms}: console errors ${errors.join(' | ')}`);
        console.log(`ok   frame ${ms} ms ${got}`);
      }).catch(e => fail(e.message));
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failed ? `${failed} web check(s) failed` : 'all web checks passed');
  process.exit(failed ? 1 : 0);
}

main().catch(e => { console.error(e); process.exit(1); });

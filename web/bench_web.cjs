// bench_web.cjs — the part costs of index.html?bench in headless chromium, printed as a table.
// Usage: node bench_web.cjs <build-web> <puppeteer modules> [frames]
'use strict';
const path = require('path');
const http = require('http');
const fs = require('fs');
const [webDir, modules, frames = '300'] = process.argv.slice(2);
const root = path.resolve(webDir);
const puppeteer = require(path.join(path.resolve(modules), 'puppeteer-core'));

const server = http.createServer((req, res) => {
  const file = path.join(root, new URL(req.url, 'http://x').pathname);
  if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': file.endsWith('.wasm') ? 'application/wasm' : 'text/html' });
  fs.createReadStream(file).pipe(res);
});
server.listen(0, '127.0.0.1', async () => {
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--mute-audio'] });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html?bench=${frames}`);
    await page.waitForSelector('#bench[data-done]', { timeout: 600000 });
    console.log(`ms per frame over ${frames} frames, headless chromium:`);
    console.log(await page.$eval('#bench', e => e.textContent));
  } finally {
    await browser.close();
    server.close();
  }
});

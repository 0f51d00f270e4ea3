// bench_web.cjs — the part costs of index.html?bench in headless chromium, printed as a table.
// Usage: node bench_web.cjs <build-web> <puppeteer modules> [frames]
'use strict';
const path = require('path');
const { serve, launch } = require('./harness.cjs');
const [webDir, modules, frames = '300'] = process.argv.slice(2);

async function main() {
  const server = await serve(path.resolve(webDir));
  const browser = await launch(modules);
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
}

main().catch(e => { console.error(e); process.exit(1); });

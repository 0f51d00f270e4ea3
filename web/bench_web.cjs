// bench_web.cjs — the part costs of index.html?bench in headless chromium beside the native
// ones (bench_parts, drawing the same frames from the same pictures), in one run: the native
// build at its widest lanes (AVX2 where the processor has it) and kept to four lanes, the
// browser's WebAssembly SIMD width, so that what the browser loses beyond the width shows.
// Usage: node bench_web.cjs <build-web> <puppeteer modules> [frames] [rounds] [build]
// The two alternate `rounds` times (default 3) so that both meet the same load on a shared
// machine; each column is the median over the rounds of the wall-clock ms per frame. With no
// native benchmark in <build> (default build) only the browser's column is printed.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { serve, launch } = require('./harness.cjs');
const [webDir, modules, frames = '300', rounds = '3', buildDir = 'build'] = process.argv.slice(2);

// { part: ms per frame } from the page.
async function browserRound(browser, port) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/index.html?bench=${frames}`);
  await page.waitForSelector('#bench[data-done]', { timeout: 600000 });
  const text = await page.$eval('#bench', e => e.textContent);
  await page.close();
  const costs = {};
  for (const m of text.matchAll(/^(\S+) ([\d.]+) ms\/frame$/gm)) costs[m[1]] = Number(m[2]);
  return costs;
}

// { part: ms per frame } from bench_parts with the pictures the page ships.
function nativeRound(bench, lanes) {
  const out = path.join(os.tmpdir(), `zolm_bench_parts_${process.pid}.json`);
  execFileSync(bench, [`--benchmark_out=${out}`, '--benchmark_out_format=json'], {
    env: { ...process.env, ZOLM_BENCH_DATA: path.resolve(buildDir, 'demo'), ...(lanes ? { ZOLM_BENCH_LANES: lanes } : {}) },
    stdio: 'ignore',
  });
  const costs = {};
  for (const b of JSON.parse(fs.readFileSync(out)).benchmarks) costs[b.name.replace(/^BM_part\//, '')] = b.real_time;
  fs.unlinkSync(out);
  return costs;
}

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function main() {
  const bench = path.resolve(buildDir, 'bench_parts');
  const native = fs.existsSync(bench);
  const server = await serve(path.resolve(webDir));
  const browser = await launch(modules);
  const seen = { browser: {}, native: {}, four: {} };
  const keep = (into, costs) => { for (const [part, ms] of Object.entries(costs)) (into[part] ||= []).push(ms); };
  try {
    for (let r = 0; r < Number(rounds); ++r) {
      keep(seen.browser, await browserRound(browser, server.address().port));
      if (native) keep(seen.native, nativeRound(bench)), keep(seen.four, nativeRound(bench, '4'));
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`ms per frame over ${frames} frames, median of ${rounds} rounds: headless chromium` +
              (native ? ` beside ${bench} (the same frames and pictures)` : ''));
  console.log(native ? '| part | native | native, 4 lanes | browser | browser / native | browser / native 4 lanes |\n' +
                       '|---|---|---|---|---|---|'
                     : '| part | browser |\n|---|---|');
  for (const [part, costs] of Object.entries(seen.browser)) {
    const b = median(costs);
    if (!native) { console.log(`| ${part} | ${b.toFixed(2)} |`); continue; }
    const n = median(seen.native[part] || [NaN]), f = median(seen.four[part] || [NaN]);
    console.log(`| ${part} | ${n.toFixed(2)} | ${f.toFixed(2)} | ${b.toFixed(2)} | ${(b / n).toFixed(2)} | ${(b / f).toFixed(2)} |`);
  }
}

main().catch(e => { console.error(e); process.exit(1); });

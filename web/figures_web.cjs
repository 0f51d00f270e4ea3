// figures_web.cjs — the page's figures in headless chromium at 1920 x 1080: the bytes it
// transfers, the longest task after the click, the time from the click to the first demo
// frame, the frames drawn a second, and the CPU share of chromium's processes (utime + stime from /proc) over 20 s of
// playing and 20 s hidden behind another tab. Printed, never judged: the machine may be busy.
// Usage: node figures_web.cjs <build-web> <puppeteer modules>
'use strict';
const fs = require('fs');
const { serve, launch, sleep } = require('./harness.cjs');
const [webDir, modules] = process.argv.slice(2);

// CPU seconds used so far by the process tree under pid.
function cpuSeconds(pid) {
  const stats = fs.readdirSync('/proc').filter(d => /^\d+$/.test(d)).map(d => {
    try {
      const fields = fs.readFileSync(`/proc/${d}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      return { pid: Number(d), parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
    } catch (e) {
      return null;  // gone meanwhile
    }
  }).filter(Boolean);
  const tree = new Set([pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const s of stats) if (!tree.has(s.pid) && tree.has(s.parent)) { tree.add(s.pid); grown = true; }
  }
  return stats.filter(s => tree.has(s.pid)).reduce((sum, s) => sum + s.ticks, 0) / 100;  // USER_HZ
}

async function share(pid, seconds) {
  const cpu = cpuSeconds(pid), wall = Date.now();
  await sleep(seconds * 1000);
  return (cpuSeconds(pid) - cpu) / ((Date.now() - wall) / 1000);
}

async function main() {
  const server = await serve(require('path').resolve(webDir));
  const browser = await launch(modules);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1920, height: 1080 });
    let bytes = 0;
    // Only what crosses the network: the music, played from memory, shows again as a blob: URL.
    page.on('response', r => {
      if (r.url().startsWith('http')) r.buffer().then(b => { bytes += b.length; }, () => {});
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForSelector('#play:not([disabled])', { timeout: 120000 });
    await page.click('#play');
    await page.waitForFunction(() => firstFrameAt > 0, { timeout: 300000 });
    const [longest, first] = await page.evaluate(() => [
      Math.max(0, ...longTasks.filter(t => t.startTime >= clickedAt).map(t => t.duration)), firstFrameAt - clickedAt]);
    console.log(`transferred: ${(bytes / 1e6).toFixed(2)} MB`);
    // The browser reports only tasks over 50 ms.
    console.log(`longest task after the click: ${longest ? Math.round(longest) + ' ms' : 'none over 50 ms'}`);
    console.log(`click to first demo frame: ${Math.round(first)} ms`);
    const pid = browser.process().pid;
    const drawnBefore = await page.evaluate(() => framesDrawn), playStart = Date.now();
    console.log(`CPU playing, 20 s: ${(100 * await share(pid, 20)).toFixed(1)} % of a core`);
    const drawn = await page.evaluate(() => framesDrawn) - drawnBefore;
    console.log(`frames drawn while playing: ${(drawn / ((Date.now() - playStart) / 1000)).toFixed(1)} a second`);
    const other = await browser.newPage();
    await other.bringToFront();
    console.log(`CPU hidden, 20 s: ${(100 * await share(pid, 20)).toFixed(1)} % of a core`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch(e => { console.error(e); process.exit(1); });

// harness.cjs — what the browser test, the benchmark and the figures share: a static server
// for the published folder (as any host serves it: no compression, no special headers) that
// can break chosen files, and Debian's chromium started headless through puppeteer-core.
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.ogg': 'audio/ogg' };

// Serves root. A request under /<name>/ is served with the faults[name] replacements: a file
// name mapped to null is missing (404), one mapped to bytes is served as those bytes.
function serve(root, faults = {}) {
  const server = http.createServer((req, res) => {
    const parts = decodeURIComponent(new URL(req.url, 'http://x').pathname).split('/').filter(Boolean);
    const fault = faults[parts[0]] ? faults[parts.shift()] : {};
    const name = parts.join('/');
    const file = path.join(root, name);
    const bytes = name in fault ? fault[name]
                : file.startsWith(root) && fs.existsSync(file) && fs.statSync(file).isFile() ? fs.readFileSync(file)
                : null;
    if (bytes === null) {
      res.writeHead(404, 'Not Found').end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': bytes.length });
    res.end(req.method === 'HEAD' ? undefined : bytes);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Headless chromium as root on a closed network, in a fresh profile.
async function launch(modules, extraArgs = []) {
  const puppeteer = require(path.join(path.resolve(modules), 'puppeteer-core'));
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--mute-audio',
           '--autoplay-policy=no-user-gesture-required', ...extraArgs],
  });
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

module.exports = { serve, launch, sleep };

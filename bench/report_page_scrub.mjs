// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// How quickly an inspection page opens and scrubs in headless chromium:
//   node --experimental-websocket bench/report_page_scrub.mjs PAGE.html [chromium]
// Prints the time until the page's data is unpacked and its overviews drawn,
// and the time per frame shown (what one step of the slider or an arrow key
// costs), over 500 frames spread across the capture.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const page = resolve(process.argv[2]);
const chromium = process.argv[3] || 'chromium';
const profile = mkdtempSync(join(tmpdir(), 'wren-scrub-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = spawn(chromium, args, { stdio: 'ignore' });
const sleep = ms => new Promise(r => setTimeout(r, ms));
try {
  const portFile = join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 200 && !existsSync(portFile); i++) await sleep(50);
  const [port] = readFileSync(portFile, 'utf8').split('\n');
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const ws = new WebSocket(targets.find(t => t.type === 'page').webSocketDebuggerUrl);
  await new Promise(r => ws.addEventListener('open', r));
  let id = 0; const waiting = new Map();
  ws.addEventListener('message', e => {
    const m = JSON.parse(e.data); if (waiting.has(m.id)) { waiting.get(m.id)(m); waiting.delete(m.id); }
  });
  const send = (method, params = {}) => new Promise(r => { const n = ++id; waiting.set(n, r); ws.send(JSON.stringify({ id: n, method, params })); });
  const evaluate = async expression => (await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.result.value;
  await send('Page.navigate', { url: 'file://' + page });
  let ready = null;
  for (let i = 0; i < 1200 && !ready; i++) { await sleep(50); ready = await evaluate('document.body && document.body.dataset.readyMs'); }
  const scrub = await evaluate(`(() => {
    const times = [];
    for (let i = 0; i < 500; i++) { const t = performance.now(); show(Math.floor(i * (N - 1) / 499)); times.push(performance.now() - t); }
    times.sort((a, b) => a - b);
    return { frames: N, mean: times.reduce((a, b) => a + b) / times.length, p95: times[Math.floor(times.length * 0.95)], max: times[times.length - 1] };
  })()`);
  console.log(`page ${(statSync(page).size / 1e6).toFixed(1)} MB, ${scrub.frames} frames: ready after ${ready} ms;` +
    ` one frame shown in ${scrub.mean.toFixed(2)} ms mean, ${scrub.p95.toFixed(2)} ms p95, ${scrub.max.toFixed(2)} ms max`);
  ws.close();
} finally {
  browser.kill();
  await sleep(200);
  rmSync(profile, { recursive: true, force: true });
}

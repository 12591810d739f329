// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The inspection page's style, body and script. The script reads the page's
// own meta and data elements and nothing else.
#pragma once

namespace wren::tools {

// Supplies the browser side of the page as three string constants. The script fills the body's
// elements by id, takes names, widths and offsets from the JSON in the meta element, and unpacks
// the data element into typed arrays. Overviews of the whole capture are drawn once; after that,
// each chosen frame redraws its own plots and copies the overviews under a cursor. Ids are shared
// between the three strings, and scalar names between the script and InspectData::scalarNames, so
// renaming one means changing the others. Each raw string ends at its own delimiter, which must
// not occur inside the text.
inline constexpr const char* kInspectStyle = R"CSS(
body{font:13px/1.35 sans-serif;margin:12px 16px;color:#222;background:#fff}
h1{font-size:18px;margin:0 0 6px}h2{font-size:14px;margin:14px 0 4px}
.row{display:flex;flex-wrap:wrap;gap:14px;align-items:flex-start}
table{border-collapse:collapse}td,th{padding:1px 8px 1px 0;text-align:left;vertical-align:top}
canvas{border:1px solid #ccc;background:#fcfcfc;display:block}
#bar{position:sticky;top:0;background:#fff;padding:6px 0;border-bottom:1px solid #ddd;z-index:2}
#scrubber{width:70vw}#pos{font-family:monospace;margin-left:8px}
pre{font:11px/1.3 monospace;margin:0;white-space:pre}
#frame-dump{max-height:240px;overflow:auto;border:1px solid #ddd;padding:4px;max-width:95vw}
.key span{margin-right:12px}.key i{display:inline-block;width:14px;height:3px;vertical-align:middle;margin-right:3px}
#status{color:#a00}
#settings{columns:2;column-gap:18px}#settings div{break-inside:avoid;white-space:nowrap}#settings b{font-weight:normal;color:#555;display:inline-block;min-width:150px}
)CSS";

// The script finds these elements by id, and builds some ids from parts: heat or line followed by
// A or B. The canvas width and height attributes are the drawing coordinates, and a click is
// scaled from the displayed size back to them. The meta and data elements are not part of this
// markup, so the page has to supply them, and before the script, which reads meta as soon as it
// runs. The slider has a range of 0 to 0 until wire sets its maximum to the last frame. The status
// line keeps its loading text until the first frame is drawn or an error replaces it.
inline constexpr const char* kInspectBody = R"HTML(
<h1 id="title">wren inspect</h1>
<div id="status">Loading the frame data…</div>
<div class="row">
 <div><h2>Capture</h2><table id="header"></table></div>
 <div><h2>Settings in force</h2><div id="settings"></div></div>
 <div><h2>Summary</h2><pre id="summary"></pre></div>
</div>
<div id="bar">
 <input id="scrubber" type="range" min="0" max="0" value="0" aria-label="frame">
 <span id="pos"></span>
 <div class="key"><span><i style="background:#888"></i>raw</span><span><i style="background:#1f77b4"></i>baseline</span><span><i style="background:#2ca02c"></i>filtered</span><span><i style="background:#d62728"></i>threshold (high, low dashed)</span><span>&#9650; peak taken &#9651; peak not taken</span><span><i style="background:#e377c2"></i>ground truth</span></div>
 <div>Keys: &larr; &rarr; one frame, Shift ten, PgUp PgDn a hundred, Home End. Click an overview to jump.</div>
</div>
<h2>Raw frame with its split boundaries</h2><canvas id="rawframe" width="900" height="120"></canvas>
<div class="row">
 <div><h2>Line A</h2><canvas id="lineA" width="620" height="300"></canvas></div>
 <div><h2>Line B</h2><canvas id="lineB" width="620" height="300"></canvas></div>
</div>
<h2>Filtered lines over time (sample &times; time), peaks taken and ground truth</h2>
<canvas id="heatA" width="1200" height="160"></canvas>
<canvas id="heatB" width="1200" height="160" style="margin-top:6px"></canvas>
<div class="row">
 <div><h2>Reported and true trajectories (screen)</h2><canvas id="traj" width="360" height="360"></canvas></div>
 <div><h2>Touch states over time</h2><canvas id="timeline" width="820" height="150"></canvas></div>
</div>
<h2>Values of this frame</h2><pre id="frame-dump"></pre>
)HTML";

// A scalar is found at f * S + col[name]; with S = 48, column 3 of frame 2 is element 99. The rise
// offset must be a multiple of 2 and the two float offsets multiples of 4, or the typed array
// constructors throw and main shows the error. In main, unpack comes first, then scanRanges,
// because the heat maps divide by fMax, and the overviews must exist before show copies them. Long
// captures share columns: 3000 frames on 1200 pixels give 3 frames per column and 1000 columns.
// Heat cells take the highest value of their frames, while peak marks sample the first.
inline constexpr const char* kInspectScript = R"JS(
'use strict';
const META = JSON.parse(document.getElementById('meta').textContent);
const $ = id => document.getElementById(id);
const N = META.frames, RW = META.rawWidth, PW = META.pixelWidth;
const S = META.scalarNames.length, col = {};
META.scalarNames.forEach((n, i) => col[n] = i);
let raw, rise, filt, scal, current = 0, pending = -1;
const overview = {};

function decodeBase64(text) {
  const table = new Uint8Array(128);
  const abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  for (let i = 0; i < 64; i++) table[abc.charCodeAt(i)] = i;
  let n = text.length; while (n > 0 && (text[n - 1] === '=' || text[n - 1] <= ' ')) n--;
  const out = new Uint8Array(Math.floor(n * 3 / 4));
  let o = 0, acc = 0, bits = 0;
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i); if (c <= 32) continue;
    acc = (acc << 6) | table[c]; bits += 6;
    if (bits >= 8) { bits -= 8; out[o++] = (acc >> bits) & 255; }
  }
  return out.subarray(0, o);
}

async function unpack() {
  const bytes = decodeBase64($('data').textContent);
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  const buf = await new Response(stream).arrayBuffer();
  const rawLen = N * (RW[0] + RW[1]), pixLen = N * (PW[0] + PW[1]);
  raw = new Uint8Array(buf, META.rawOffset, rawLen);
  rise = new Int16Array(buf, META.riseOffset, pixLen);
  filt = new Float32Array(buf, META.filteredOffset, pixLen);
  scal = new Float32Array(buf, META.scalarOffset, N * S);
}

const sc = (f, name) => scal[f * S + col[name]];
function rawLine(f, line) {
  const start = f * (RW[0] + RW[1]) + (line ? RW[0] : 0);
  return raw.subarray(start, start + RW[line]);
}
function pixStart(f, line) { return f * (PW[0] + PW[1]) + (line ? PW[0] : 0); }
function filtLine(f, line) { const s = pixStart(f, line); return filt.subarray(s, s + PW[line]); }
function riseLine(f, line) { const s = pixStart(f, line); return rise.subarray(s, s + PW[line]); }
// Baseline in reading units: the reading less its rise above the baseline.
function baseLine(f, line) {
  const r = rawLine(f, line), d = riseLine(f, line), out = new Array(PW[line]);
  for (let i = 0; i < PW[line]; i++) out[i] = r[i] - d[i];
  return out;
}
const L = ['A', 'B'];

function fillTables() {
  $('title').textContent = 'wren inspect: ' + META.title;
  const put = (table, rows) => {
    for (const [k, v] of rows) {
      const tr = table.insertRow(); tr.insertCell().textContent = k; tr.insertCell().textContent = v;
    }
  };
  put($('header'), META.header.concat([['frames', String(N)]]));
  for (const [k, v] of META.settings) {
    const d = document.createElement('div'), b = document.createElement('b');
    b.textContent = k; d.append(b, v); $('settings').append(d);
  }
  $('summary').textContent = META.summary;
}

// Range of the filtered lines over the whole capture (so scrubbing keeps its scale).
let fMin = 0, fMax = 1;
function scanRanges() {
  let lo = 0, hi = 1;
  for (let i = 0; i < filt.length; i++) { const v = filt[i]; if (v < lo) lo = v; if (v > hi) hi = v; }
  for (let f = 0; f < N; f++) hi = Math.max(hi, sc(f, 'A.thresholdHigh') * 1.2, sc(f, 'B.thresholdHigh') * 1.2);
  fMin = Math.max(lo, -hi * 0.5); fMax = hi;
}

function polyline(ctx, n, xOf, yOf, values, colour, dash) {
  ctx.strokeStyle = colour; ctx.setLineDash(dash || []); ctx.beginPath();
  for (let i = 0; i < n; i++) { const x = xOf(i), y = yOf(values[i]); i ? ctx.lineTo(x, y) : ctx.moveTo(x, y); }
  ctx.stroke(); ctx.setLineDash([]);
}

function drawRawFrame(f) {
  const c = $('rawframe'), ctx = c.getContext('2d'), w = c.width, h = c.height;
  const a = rawLine(f, 0), b = rawLine(f, 1), s0 = META.split0, s1 = META.split1;
  // The frame as the splitter saw it: A's first part, B, then A's rest reversed.
  const frame = [];
  for (let i = 0; i < s0 && i < a.length; i++) frame.push(a[i]);
  for (let i = 0; i < b.length; i++) frame.push(b[i]);
  for (let i = a.length - 1; i >= s0; i--) frame.push(a[i]);
  ctx.clearRect(0, 0, w, h);
  const n = frame.length, bw = (w - 20) / Math.max(n, 1);
  for (let i = 0; i < n; i++) {
    const line = i < s0 ? 0 : i < s0 + s1 ? 1 : 0;
    ctx.fillStyle = line ? '#9ecae1' : '#c7e9c0';
    const y = h - 14 - frame[i] / 255 * (h - 24);
    ctx.fillRect(10 + i * bw, y, Math.max(bw - 1, 1), h - 14 - y);
  }
  ctx.strokeStyle = '#d62728'; ctx.fillStyle = '#d62728'; ctx.font = '10px sans-serif';
  for (const [at, name] of [[s0, 'Split0 ' + s0], [s0 + s1, 'Split0+Split1 ' + (s0 + s1)]]) {
    const x = 10 + at * bw; ctx.beginPath(); ctx.moveTo(x, 2); ctx.lineTo(x, h - 12); ctx.stroke();
    ctx.fillText(name, x + 2, 10);
  }
  ctx.fillStyle = '#555'; ctx.fillText('line A (forwards)', 12, h - 2);
  ctx.fillText('line B', 12 + s0 * bw, h - 2); ctx.fillText('line A (backwards)', 12 + (s0 + s1) * bw, h - 2);
}

function drawLine(f, line) {
  const c = $('line' + L[line]), ctx = c.getContext('2d'), w = c.width, h = c.height;
  ctx.clearRect(0, 0, w, h);
  const n = PW[line], left = 36, right = w - 8, xOf = i => left + (n > 1 ? i / (n - 1) : 0) * (right - left);
  const topH = h * 0.42, botTop = topH + 16, botH = h - botTop - 14;
  const r = rawLine(f, line), base = baseLine(f, line), fl = filtLine(f, line);
  let lo = 255, hi = 0;
  for (let i = 0; i < n; i++) { lo = Math.min(lo, r[i], base[i]); hi = Math.max(hi, r[i], base[i]); }
  lo = Math.floor(lo - 4); hi = Math.ceil(hi + 4);
  const yRaw = v => 6 + (hi - v) / (hi - lo) * (topH - 6);
  ctx.font = '10px sans-serif'; ctx.fillStyle = '#555';
  ctx.fillText(String(hi), 2, 12); ctx.fillText(String(lo), 2, topH); ctx.fillText('readings', left + 4, 14);
  polyline(ctx, n, xOf, yRaw, r, '#888');
  polyline(ctx, n, xOf, yRaw, base, '#1f77b4', [4, 3]);
  const yF = v => botTop + (fMax - v) / (fMax - fMin) * botH;
  ctx.fillStyle = '#555'; ctx.fillText(fMax.toFixed(0), 2, botTop + 8); ctx.fillText(fMin.toFixed(0), 2, botTop + botH);
  ctx.fillText('filtered', left + 4, botTop + 10);
  ctx.strokeStyle = '#ddd'; ctx.beginPath(); ctx.moveTo(left, yF(0)); ctx.lineTo(right, yF(0)); ctx.stroke();
  polyline(ctx, n, xOf, yF, fl, '#2ca02c');
  const hiT = sc(f, L[line] + '.thresholdHigh'), loT = sc(f, L[line] + '.thresholdLow');
  polyline(ctx, 2, i => i ? right : left, yF, [hiT, hiT], '#d62728');
  polyline(ctx, 2, i => i ? right : left, yF, [loT, loT], '#d62728', [3, 3]);
  for (let k = 0; k < 2; k++) {
    const p = L[line] + '.peak' + k + '.';
    const idx = sc(f, p + 'index'); if (idx < 0) continue;
    const x = left + sc(f, p + 'pos') * (right - left), y = yF(sc(f, p + 'value'));
    ctx.beginPath(); ctx.moveTo(x, y - 9); ctx.lineTo(x - 6, y + 2); ctx.lineTo(x + 6, y + 2); ctx.closePath();
    ctx.strokeStyle = '#000'; ctx.fillStyle = k ? '#ff7f0e' : '#d62728';
    sc(f, p + 'taken') ? ctx.fill() : ctx.stroke();
  }
  for (let t = 0; t < META.truthFingers && META.hasLayout; t++) {
    if (!sc(f, 'truth' + t + '.down')) continue;
    const x = left + sc(f, 'truth' + t + (line ? '.b' : '.a')) * (right - left);
    ctx.strokeStyle = '#e377c2'; ctx.setLineDash([2, 2]); ctx.beginPath(); ctx.moveTo(x, botTop); ctx.lineTo(x, botTop + botH); ctx.stroke(); ctx.setLineDash([]);
  }
}

// Overviews are drawn once into off-screen canvases; scrubbing only copies them and adds a cursor.
const buckets = w => Math.max(1, Math.ceil(N / w));
function heatOverview(line) {
  const c = $('heat' + L[line]), w = c.width, h = c.height, n = PW[line], per = buckets(w), cols = Math.ceil(N / per);
  const off = document.createElement('canvas'); off.width = w; off.height = h;
  const ctx = off.getContext('2d'), img = ctx.createImageData(cols, n);
  for (let b = 0; b < cols; b++) {
    for (let i = 0; i < n; i++) {
      let m = -Infinity;
      for (let f = b * per; f < Math.min(N, (b + 1) * per); f++) m = Math.max(m, filt[pixStart(f, line) + i]);
      const v = Math.max(0, Math.min(1, m / fMax)), o = (i * cols + b) * 4;
      img.data[o] = 255 * Math.min(1, v * 2); img.data[o + 1] = 255 * Math.max(0, v * 2 - 1); img.data[o + 2] = 60 + 120 * (1 - v); img.data[o + 3] = 255;
    }
  }
  const tmp = document.createElement('canvas'); tmp.width = cols; tmp.height = n; tmp.getContext('2d').putImageData(img, 0, 0);
  ctx.imageSmoothingEnabled = false; ctx.drawImage(tmp, 0, 0, w, h);
  const xOf = f => (f / per) * (w / cols), yOf = pos => pos * (h - 1);
  for (let f = 0; f < N; f += per) {
    for (let k = 0; k < 2; k++) {
      const p = L[line] + '.peak' + k + '.';
      if (sc(f, p + 'taken') > 0) { ctx.fillStyle = '#fff'; ctx.fillRect(xOf(f), yOf(sc(f, p + 'pos')) - 1, 2, 2); }
    }
    for (let t = 0; t < META.truthFingers && META.hasLayout; t++) {
      if (sc(f, 'truth' + t + '.down')) { ctx.fillStyle = '#e377c2'; ctx.fillRect(xOf(f), yOf(sc(f, 'truth' + t + (line ? '.b' : '.a'))), 1, 1); }
    }
  }
  overview['heat' + L[line]] = {canvas: off, frameToX: f => xOf(f)};
}

function trajOverview() {
  const c = $('traj'), w = c.width, h = c.height, off = document.createElement('canvas');
  off.width = w; off.height = h; const ctx = off.getContext('2d');
  ctx.strokeStyle = '#ccc'; ctx.strokeRect(0.5, 0.5, w - 1, h - 1);
  const step = Math.max(1, Math.floor(N / 20000));
  for (let t = 0; t < META.truthFingers; t++) {
    ctx.fillStyle = '#e377c2';
    for (let f = 0; f < N; f += step) if (sc(f, 'truth' + t + '.down')) ctx.fillRect(sc(f, 'truth' + t + '.x') * w - 1, sc(f, 'truth' + t + '.y') * h - 1, 2, 2);
  }
  for (const [k, colour] of [['1', '#1f77b4'], ['2', '#ff7f0e']]) {
    ctx.fillStyle = colour;
    for (let f = 0; f < N; f += step) if (sc(f, 'state' + k) > 0) ctx.fillRect(sc(f, 'x' + k) * w - 0.5, sc(f, 'y' + k) * h - 0.5, 1.5, 1.5);
  }
  overview.traj = {canvas: off};
}

function timelineOverview() {
  const c = $('timeline'), w = c.width, h = c.height, off = document.createElement('canvas');
  off.width = w; off.height = h; const ctx = off.getContext('2d');
  const per = buckets(w - 80), cols = Math.ceil(N / per), bw = (w - 80) / cols;
  const rows = [];
  for (let t = 0; t < META.truthFingers; t++) rows.push(['truth ' + (t + 1), f => sc(f, 'truth' + t + '.down') ? 1 : 0]);
  rows.push(['pointer 1', f => sc(f, 'state1')], ['pointer 2', f => sc(f, 'state2')], ['touches', f => sc(f, 'touchCount')]);
  const rh = Math.min(22, (h - 4) / rows.length);
  ctx.font = '10px sans-serif';
  rows.forEach(([name, get], r) => {
    ctx.fillStyle = '#555'; ctx.fillText(name, 2, r * rh + rh * 0.7);
    for (let b = 0; b < cols; b++) {
      let m = 0; for (let f = b * per; f < Math.min(N, (b + 1) * per); f++) m = Math.max(m, get(f));
      if (!m) continue;
      ctx.fillStyle = name.startsWith('truth') ? '#e377c2' : m >= 2 ? '#006d2c' : '#74c476';
      ctx.fillRect(80 + b * bw, r * rh + 2, Math.max(bw, 1), rh - 4);
    }
  });
  overview.timeline = {canvas: off, frameToX: f => 80 + (f / per) * bw, xToFrame: x => Math.round((x - 80) / bw * per)};
}

function drawOverview(id, f) {
  const c = $(id), ctx = c.getContext('2d'), o = overview[id];
  ctx.clearRect(0, 0, c.width, c.height); ctx.drawImage(o.canvas, 0, 0);
  if (o.frameToX) {
    const x = o.frameToX(f); ctx.strokeStyle = '#000'; ctx.lineWidth = 1;
    ctx.beginPath(); ctx.moveTo(x + 0.5, 0); ctx.lineTo(x + 0.5, c.height); ctx.stroke();
  }
}

function drawTraj(f) {
  drawOverview('traj', f);
  const c = $('traj'), ctx = c.getContext('2d'), w = c.width, h = c.height;
  for (let t = 0; t < META.truthFingers; t++) if (sc(f, 'truth' + t + '.down')) {
    ctx.strokeStyle = '#c51b7d'; ctx.beginPath(); ctx.arc(sc(f, 'truth' + t + '.x') * w, sc(f, 'truth' + t + '.y') * h, 7, 0, 7); ctx.stroke();
  }
  for (const k of ['1', '2']) if (sc(f, 'state' + k) > 0) {
    ctx.fillStyle = '#08306b'; ctx.beginPath(); ctx.arc(sc(f, 'x' + k) * w, sc(f, 'y' + k) * h, 4, 0, 7); ctx.fill();
  }
}

const fix = (v, d) => Number(v).toFixed(d);
function dump(f) {
  const out = ['frame ' + f + ' t ' + fix(sc(f, 't'), 3) + ' s accepted ' + sc(f, 'accepted')];
  for (let line = 0; line < 2; line++) {
    const n = L[line];
    out.push(n + '.raw ' + Array.from(rawLine(f, line)).join(' '));
    out.push(n + '.baseline ' + baseLine(f, line).join(' '));
    out.push(n + '.rise ' + Array.from(riseLine(f, line)).join(' '));
    out.push(n + '.filtered ' + Array.from(filtLine(f, line), v => fix(v, 3)).join(' '));
    out.push(n + '.threshold ' + fix(sc(f, n + '.thresholdHigh'), 3) + ' ' + fix(sc(f, n + '.thresholdLow'), 3));
    for (let k = 0; k < 2; k++) {
      const p = n + '.peak' + k + '.';
      out.push(n + '.peak' + k + ' ' + sc(f, p + 'index') + ' ' + fix(sc(f, p + 'pos'), 4) + ' ' + fix(sc(f, p + 'value'), 3) + ' ' + sc(f, p + 'taken'));
    }
  }
  out.push('sensing ' + ['touching', 'pressed', 'touchState'].map(k => sc(f, k)).join(' ') +
           ' pairs ' + [0, 1].map(k => sc(f, 'pointer' + k + '.state') + '@' + fix(sc(f, 'pointer' + k + '.a'), 4) + ',' + fix(sc(f, 'pointer' + k + '.b'), 4)).join(' '));
  out.push('output ' + sc(f, 'touchCount') + ' ' + ['1', '2'].map(k => fix(sc(f, 'x' + k), 4) + ' ' + fix(sc(f, 'y' + k), 4) + ' ' + sc(f, 'state' + k)).join(' '));
  for (let t = 0; t < META.truthFingers; t++)
    out.push('truth' + t + ' ' + sc(f, 'truth' + t + '.down') + ' ' + fix(sc(f, 'truth' + t + '.x'), 4) + ' ' + fix(sc(f, 'truth' + t + '.y'), 4));
  $('frame-dump').textContent = out.join('\n');
}

function show(f) {
  const began = performance.now();
  current = Math.max(0, Math.min(N - 1, f));
  $('scrubber').value = current;
  $('pos').textContent = 'frame ' + current + ' / ' + (N - 1) + '   t = ' + fix(sc(current, 't'), 3) + ' s';
  drawRawFrame(current); drawLine(current, 0); drawLine(current, 1);
  drawOverview('heatA', current); drawOverview('heatB', current); drawTraj(current); drawOverview('timeline', current);
  dump(current);
  document.body.dataset.frame = current;
  document.body.dataset.drawMs = (performance.now() - began).toFixed(1);
}
// Scrubbing draws at most once per animation frame, the newest position.
function request(f) {
  if (pending < 0) requestAnimationFrame(() => { const p = pending; pending = -1; show(p); });
  pending = f;
}

function wire() {
  $('scrubber').max = N - 1;
  $('scrubber').addEventListener('input', e => request(Number(e.target.value)));
  document.addEventListener('keydown', e => {
    const step = {ArrowLeft: -1, ArrowRight: 1, PageUp: -100, PageDown: 100}[e.key];
    if (step !== undefined) { request(current + step * (e.shiftKey && Math.abs(step) === 1 ? 10 : 1)); e.preventDefault(); }
    else if (e.key === 'Home') { request(0); e.preventDefault(); }
    else if (e.key === 'End') { request(N - 1); e.preventDefault(); }
  });
  for (const id of ['heatA', 'heatB', 'timeline']) {
    $(id).addEventListener('click', e => {
      const r = $(id).getBoundingClientRect(), x = (e.clientX - r.left) * $(id).width / r.width;
      const f = id === 'timeline' ? overview.timeline.xToFrame(x) : Math.round(x / $(id).width * N);
      request(f);
    });
  }
}

async function main() {
  fillTables();
  if (N === 0) { $('status').textContent = 'The capture has no frames.'; return; }
  try { await unpack(); } catch (e) { $('status').textContent = 'Cannot unpack the frame data: ' + e; return; }
  scanRanges(); heatOverview(0); heatOverview(1); trajOverview(); timelineOverview(); wire();
  const m = /frame=(\d+)/.exec(location.hash);
  show(m ? Number(m[1]) : 0);
  $('status').textContent = '';
  document.body.dataset.readyMs = performance.now().toFixed(0);
  document.body.dataset.ready = '1';
}
main();
)JS";

}  // namespace wren::tools

// The web build's goals, measured (not asserted: the figures depend on the machine):
// the sweep's pace at step time 0 against the native program's, the renderer's CPU at rest,
// broken quarter-seconds of the tone while the page's main thread stalls 80 ms every 2 s, the
// tone in a hidden tab with the browser's throttling on, and the download size.
//   node tests/web/measure.mjs <web folder> <native build>
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

process.env.WEB_TEST_PAGE_DIR = path.resolve(process.argv[2] || 'build-web/web');
process.env.WEB_TEST_NATIVE_BUILD = path.resolve(process.argv[3] || 'build');
const {listen, openPage, runNative, sleep, startBrowser, waitFor, webDir, frequency} = await import('./harness.mjs');

const sweepScript = ['wait 3500', 'key F2', ...Array(20).fill('key Up'), 'key F3', 'key F4', 'wait 6000', 'key Esc', 'quit'];
// F-number writes per second from 1 s after SWEEP GO for 4 s.
function pace(log) {
  const lines = log.trim().split('\n').map((l) => l.split(' '));
  const a0 = lines.filter((l) => l[1] === 'a0').map((l) => Number(l[0]) / 49716);
  const start = a0[a0.length - 1] - 5.5;
  return a0.filter((t) => t >= start && t < start + 4).length / 4;
}

function cpuOf(pids) {   // clock ticks used so far by these processes
  let ticks = 0;
  for (const pid of pids) {
    try {
      const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch (e) { /* gone */ }
  }
  return ticks;
}
function renderers() {
  return execFileSync('ps', ['-eo', 'pid,args'], {encoding: 'utf8'}).split('\n')
    .filter((l) => l.includes('--type=renderer') && l.includes('sonoprobe-chromium-'))
    .map((l) => Number(l.trim().split(' ')[0]));
}
const hz = Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}));
const broken = (quarters) => {
  const rms = quarters.map((q) => q.rms).sort((a, b) => a - b);
  const median = rms[Math.floor(rms.length / 2)];
  const f = frequency(quarters);
  return quarters.filter((q) => Math.abs(q.rms - median) > 0.1 * median ||
                                 (q.crossings.length > 2 && Math.abs(frequency([q]) - f) > 2)).length;
};

const results = {};
{ // sizes
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(webDir, f)), {level: 9}).length;
  const files = ['sonoprobe.wasm', 'sonoprobe.js', 'chip.wasm', 'worklet.js', 'index.html'];
  results.gzipped_bytes = Object.fromEntries(files.map((f) => [f, gz(f)]));
  results.gzipped_total = files.reduce((s, f) => s + gz(f), 0);
}
{ // pace
  const script = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-pace-')), 'pace.txt');
  fs.writeFileSync(script, sweepScript.join('\n') + '\n');
  const native = runNative(script, {SONOPROBE_CLOCK: 'real'});
  results.native_steps_per_s = pace(native.log);
  const env = await startBrowser();
  const page = await openPage(env, 'opl_log=/tmp/opl.log&script=' + encodeURIComponent('data:text/plain,' + encodeURIComponent(sweepScript.join('\n') + '\n')));
  await waitFor(page, () => Module.sonoprobe.exitStatus !== null, undefined, 60000);
  results.page_steps_per_s = pace(await page.evaluate(() => FS.readFile('/tmp/opl.log', {encoding: 'utf8'})));
  results.pace_ratio = results.page_steps_per_s / results.native_steps_per_s;
  await page.closeContext();
  if (process.env.MEASURE_ONLY_PACE) { console.log(JSON.stringify(results, null, 1)); process.exit(0); }

  // At rest: the panel, after a click (the AudioContext started), the tone off.
  const rest = await openPage(env);
  await sleep(3500);
  await rest.mouse.click(5, 5);
  await sleep(3000);
  const pids = renderers();
  const t0 = cpuOf(pids);
  await sleep(10000);
  results.renderer_cpu_at_rest_percent = (cpuOf(pids) - t0) / hz / 10 * 100;

  // The tone with the main thread stalled 80 ms every 2 s, 20 s long.
  const box = await rest.evaluate(() => { const b = document.getElementById('screen').getBoundingClientRect(); return [b.left, b.top]; });
  await rest.mouse.click(box[0] + 40, box[1] + 28);
  await listen(rest);
  await sleep(1000);
  await rest.evaluate(() => { window.quarters.length = 0; window.stall = setInterval(() => { const t = performance.now(); while (performance.now() - t < 80); }, 2000); });
  await sleep(20000);
  const stalled = await rest.evaluate(() => { clearInterval(window.stall); return window.quarters.splice(0); });
  results.stalled_quarters = stalled.length;
  results.stalled_broken_quarters = broken(stalled);
  await rest.closeContext();
  await env.close();
}
{ // a hidden tab, the browser's throttling on
  const env = await startBrowser({throttled: true});
  const page = await openPage(env, '', {fresh: false});
  await sleep(3500);
  const box = await page.evaluate(() => { const b = document.getElementById('screen').getBoundingClientRect(); return [b.left, b.top]; });
  await page.mouse.click(box[0] + 40, box[1] + 28);
  await listen(page);
  await sleep(1000);
  const other = await env.browser.newPage();
  await other.goto('about:blank');
  await other.bringToFront();
  await sleep(500);
  results.hidden_state = await page.evaluate(() => { window.quarters.length = 0; return document.visibilityState; });
  await sleep(15000);
  const hidden = await page.evaluate(() => window.quarters.splice(0));
  results.hidden_quarters = hidden.length;
  results.hidden_silent_quarters = hidden.filter((q) => q.rms < 0.01).length;
  results.hidden_broken_quarters = broken(hidden);
  results.hidden_hz = frequency(hidden);
  await env.close();
}
console.log(JSON.stringify(results, null, 1));

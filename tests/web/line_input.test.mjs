// The line input in the page (card=host): the browser's input through the capture worklet into
// the program's conversions. Chromium's fake input device plays a WAV file the test writes, and
// the sweep of tests/e2e/host/host_loopback.txt (step time 0, the live plot) reads it.
//   node --test tests/web/line_input.test.mjs   (WEB_TEST_PAGE_DIR as for browser.test.mjs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {describe, test} from 'node:test';
import {e2eDir, openPage, pngRgb, sleep, startBrowser, waitFor} from './harness.mjs';

// A mono 16-bit WAV file of `seconds` at `rate`, sample i = f(i / rate).
function writeWav(file, rate, seconds, f) {
  const n = rate * seconds, b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0); b.writeUInt32LE(36 + 2 * n, 4); b.write('WAVEfmt ', 8); b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24); b.writeUInt32LE(2 * rate, 28);
  b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36); b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(f(i / rate), 44 + 2 * i);
  fs.writeFileSync(file, b);
}

// The live plot of the script's sweep (the SweepGraf window at (100, 305)): a level v lies at
// its row 255 - v, screen row 327 + 255 - v (the native program's silence, 128, lies at screen
// row 454); the pass runs over columns 119-544. Column 119 also holds the upper half of the
// lead-in, the line from the level the plot starts at up to the first point, so only its top
// is a point. The levels of the plot's colour (9, light blue 0x5555FF), with how many pixels.
const plotColour = (rgb, x, y) => rgb[3 * (y * 640 + x)] === 0x55 && rgb[3 * (y * 640 + x) + 1] === 0x55 &&
                                  rgb[3 * (y * 640 + x) + 2] === 0xFF;
function plottedLevels(rgb) {
  const levels = new Map();
  const add = (y) => { const v = 255 - (y - 327); levels.set(v, (levels.get(v) || 0) + 1); };
  for (let y = 327; y <= 470; y++) if (plotColour(rgb, 119, y)) { add(y); break; }
  for (let y = 327; y <= 470; y++)
    for (let x = 120; x <= 544; x++) if (plotColour(rgb, x, y)) add(y);
  return levels;
}

// The sweep in the page with the fake input playing `wav`; the live plot's levels.
async function sweepReading(wav, dir) {
  const env = await startBrowser({args: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
                                         `--use-file-for-fake-audio-capture=${wav}`]});
  try {
    const script = fs.readFileSync(path.join(e2eDir, 'host/host_loopback.txt'), 'utf8');
    const page = await openPage(env, 'card=host&clock=real&input_gain=0&script=' +
                                     encodeURIComponent('data:text/plain,' + encodeURIComponent(script)));
    await sleep(300);
    await page.keyboard.press('Shift');        // the user's first key: the AudioContext may start
    await waitFor(page, () => { try { return FS.stat('/files/live.png').size > 0; } catch (e) { return false; } },
                  undefined, 30000);
    const page_png = await page.evaluate(() => {
      let s = '';
      for (const b of FS.readFile('/files/live.png')) s += String.fromCharCode(b);
      return btoa(s);
    });
    const file = path.join(dir, path.basename(wav, '.wav') + '.png');
    fs.writeFileSync(file, Buffer.from(page_png, 'base64'));
    const output = await page.evaluate(() => Module.sonoprobe.output);
    const blocks = await page.evaluate(() => Module.sonoprobe.audio.capture && Module.sonoprobe.audio.capture.blocks);
    assert.deepEqual(page.errors, []);
    return {levels: plottedLevels(pngRgb(file)), output, blocks};
  } finally {
    await env.close();
  }
}

// At 0 dB of input gain a sample s reads 128 + s / 256 (the 8-bit conversion of a 16-bit line);
// a sweep point is the highest of its conversions, so a tone of peak A reads up to 128 + A / 256
// and, with conversions that miss the very top, a little less. Most of the pass lies within 4
// levels of it; on a busy machine a block that reaches the program late leaves the conversions
// of a point on fewer distinct samples, and a few points read up to `low` levels lower.
describe('the line input', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-line-'));
  const cases = [
    {name: 'a steady 1 kHz tone of peak 12800 reads 178', file: 'tone.wav', peak: 12800, most: 178, least: 174, low: 12},
    {name: 'silence reads 128', file: 'silence.wav', peak: 0, most: 128, least: 128, low: 0},
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      const wav = path.join(dir, c.file);
      writeWav(wav, 48000, 2, (t) => Math.round(c.peak * Math.sin(2 * Math.PI * 1000 * t)));
      const {levels, output, blocks} = await sweepReading(wav, dir);
      assert.match(output, /audio capture \(the line input\): Browser input/);
      assert.ok(blocks > 0, 'no block captured');
      const shown = [...levels.entries()].sort((a, b) => a[0] - b[0]);
      const inside = shown.filter(([v]) => v >= c.least && v <= c.most).reduce((s, [, n]) => s + n, 0);
      const all = shown.reduce((s, [, n]) => s + n, 0);
      const outside = shown.filter(([v]) => v < c.least - c.low || v > c.most);
      t.diagnostic(`${c.file}: levels ${JSON.stringify(shown)}`);
      assert.ok(inside >= 300 && inside >= 0.85 * all, `the pass at ${c.least}-${c.most}: ${JSON.stringify(shown)}`);
      assert.deepEqual(outside, [], 'levels off the pass');
    });
  }
});

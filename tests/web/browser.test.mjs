// The web build in headless chromium: start-up, the tone from the worklet, keys, the canvas
// against the native program's screenshots, the register logs of every end-to-end script, the
// files kept in IndexedDB, and the settings from the URL query.
//   node --test tests/web/   (WEB_TEST_PAGE_DIR: the page's folder; WEB_TEST_NATIVE_BUILD: the
//   native build whose program gives the references)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {canvasRgb, differing, frequency, listen, openPage, pngRgb, runNative, e2eDir, e2eScripts, helpersDir, sleep,
        startBrowser, waitFor} from './harness.mjs';

// Standard VGA colours (0xRRGGBB) of the 16-colour palette's indices used below.
const vga = {blue: [0x00, 0x00, 0xAA], green: [0x00, 0xAA, 0x00]};
const pixel = (rgb, x, y) => [...rgb.subarray(3 * (y * 640 + x), 3 * (y * 640 + x) + 3)];

// The pixels outside the pointer's arrow (11 x 18 from its hot spot), which the window draws
// over the surface and a screenshot of the surface leaves out. The arrow's place comes from the
// page, as the frame it painted had it.
const offArrow = (pixels, arrow) => pixels.filter(([x, y]) =>
  !arrow || x < arrow.x || x >= arrow.x + 11 || y < arrow.y || y >= arrow.y + 18);

// A native script written for one test.
function scriptFile(lines) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-script-')), 'script.txt');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// Clicks the canvas at a point of the 640 x 480 surface, as a user's mouse would.
async function clickSurface(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return {left: b.left, top: b.top, scale: b.width / 640};
  });
  await page.mouse.click(r.left + (x + 0.5) * r.scale, r.top + (y + 0.5) * r.scale);
}

let env;
before(async () => { env = await startBrowser(); });
after(async () => { await env.close(); });

describe('start-up and the tone', () => {
  test('the title frame within 0.5 s of the load, the panel after the title\'s 3 s', async () => {
    const page = await openPage(env);
    await waitFor(page, () => Module.sonoprobe.firstFrameMs !== undefined, undefined, 5000);
    const first = await page.evaluate(() => Module.sonoprobe.firstFrameMs);
    assert.ok(first < 500, `first frame ${first} ms after the load`);
    assert.deepEqual(pixel(await canvasRgb(page), 320, 150), vga.blue, 'the title screen\'s blue box');
    await sleep(3500 - first);
    assert.deepEqual(pixel(await canvasRgb(page), 10, 10), vga.green, 'the panel\'s green title strip');
    await page.closeContext();
  });

  test('ON plays 435-442 Hz from the worklet, OFF is silent, F1 opens help, Alt-X ends', async () => {
    const page = await openPage(env);
    await waitFor(page, () => Module.sonoprobe.frames > 1 && performance.now() > 3300);
    await clickSurface(page, 40, 28);                  // ON
    await listen(page);
    await sleep(1500);
    const on = await page.evaluate(() => window.quarters.splice(0));
    const sounding = on.slice(2);                      // past the start and the worklet's lag
    assert.ok(sounding.length >= 3, `${on.length} quarters heard`);
    const hz = frequency(sounding);
    assert.ok(hz >= 435 && hz <= 442, `the tone is ${hz.toFixed(1)} Hz`);
    for (const q of sounding) assert.ok(q.rms > 0.01, `a quarter at rms ${q.rms}`);
    await clickSurface(page, 78, 28);                  // OFF
    await sleep(1000);
    const off = await page.evaluate(() => window.quarters.splice(0));
    assert.ok(off.slice(-2).every((q) => q.rms < 1e-4), `after OFF: rms ${off.map((q) => q.rms)}`);

    await page.keyboard.press('F1');
    await sleep(300);
    const shown = await canvasRgb(page);
    const arrow = await page.evaluate(() => Module.sonoprobe.arrow);
    const native = runNative(scriptFile(['wait 3500', 'click 40 28', 'wait 1500', 'click 78 28',
                                         'wait 1000', 'key F1', 'wait 300', 'shot help.png']));
    assert.equal(native.status, 0, native.stderr);
    const expected = pngRgb(path.join(native.dir, 'help.png'));
    assert.deepEqual(offArrow(differing(shown, expected, 1000), arrow), [], 'the help window as the native program shows it');

    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyX');
    await page.keyboard.up('Alt');
    await waitFor(page, () => Module.sonoprobe.exitStatus !== null, undefined, 6000);
    assert.equal(await page.evaluate(() => Module.sonoprobe.exitStatus), 0);
    assert.deepEqual(page.errors, []);
    await page.closeContext();
  });
});

describe('at rest', () => {
  // With nothing scheduled the program waits for the user alone: the page's timer is set a
  // second at a time, so 2 s take a few turns, where a loop that never waits would yield once a
  // frame (some 120 turns).
  test('the panel with nothing scheduled waits for an event, not at a frame\'s pace', async () => {
    const page = await openPage(env);
    await waitFor(page, () => Module.sonoprobe.frames > 1 && performance.now() > 3300);
    await clickSurface(page, 600, 400);                // the AudioContext starts; nothing else
    await sleep(1500);
    const before = await page.evaluate(() => Module.sonoprobe.turns);
    await sleep(2000);
    const turns = await page.evaluate(() => Module.sonoprobe.turns) - before;
    assert.ok(turns <= 8, `${turns} turns in 2 s at rest`);
    await clickSurface(page, 40, 28);                  // ON: the wait ends for the click
    await waitFor(page, () => Module.sonoprobe.audio.lastSend > performance.now() - 1000, undefined, 2000);
    await page.closeContext();
  });
});

// A quarter-second is broken when its level is more than 10 % off the run's median, or its
// rising zero crossings give a frequency more than 2 Hz off the whole run's.
function brokenQuarters(quarters) {
  const rms = quarters.map((q) => q.rms).sort((a, b) => a - b);
  const median = rms[Math.floor(rms.length / 2)];
  const f = frequency(quarters);
  return quarters.filter((q) => Math.abs(q.rms - median) > 0.1 * median ||
                                (q.crossings.length > 2 && Math.abs(frequency([q]) - f) > 2));
}

describe('the tone when the page is busy or hidden', () => {
  test('no broken quarter-second while the page\'s main thread stalls 80 ms every 2 s', async () => {
    const page = await openPage(env);
    await waitFor(page, () => Module.sonoprobe.frames > 1 && performance.now() > 3300);
    await clickSurface(page, 40, 28);                  // ON
    await listen(page);
    await sleep(1000);
    await page.evaluate(() => {
      window.quarters.length = 0;
      window.stall = setInterval(() => { const t = performance.now(); while (performance.now() - t < 80); }, 2000);
    });
    await sleep(10000);
    const heard = await page.evaluate(() => { clearInterval(window.stall); return window.quarters.splice(0); });
    assert.ok(heard.length >= 36, `${heard.length} quarters heard`);
    assert.deepEqual(brokenQuarters(heard).map((q) => q.start), []);
    await page.closeContext();
  });

  // Puppeteer's own flags would keep a background page running at full speed and hide this.
  test('the tone plays on in a hidden tab with the browser\'s throttling on', async () => {
    const throttled = await startBrowser({throttled: true});
    const page = await openPage(throttled, '', {fresh: false});
    await waitFor(page, () => Module.sonoprobe.frames > 1 && performance.now() > 3300);
    await clickSurface(page, 40, 28);                  // ON
    await listen(page);
    await sleep(1000);
    const other = await throttled.browser.newPage();
    await other.goto('about:blank');
    await other.bringToFront();
    await sleep(500);
    assert.equal(await page.evaluate(() => { window.quarters.length = 0; return document.visibilityState; }), 'hidden');
    await sleep(8000);
    const heard = await page.evaluate(() => window.quarters.splice(0));
    await throttled.close();
    assert.ok(heard.length >= 28, `${heard.length} quarters heard`);
    assert.ok(heard.every((q) => q.rms > 0.01), `silent quarters: ${heard.filter((q) => q.rms <= 0.01).length}`);
    assert.deepEqual(brokenQuarters(heard).map((q) => q.start), []);
    const hz = frequency(heard);
    assert.ok(hz >= 435 && hz <= 442, `the tone is ${hz.toFixed(1)} Hz`);
  });
});

describe('the page against the native program', () => {
  // The last shot is taken when the program has nothing left to draw (the keyboard pointer's
  // arrow comes a moment after the first one): the canvas then still shows that moment, while
  // the native run has ended at it.
  test('the canvas is the native screenshot, pixel for pixel; the page\'s own PNG too; both kept after a reload', async () => {
    const lines = ['wait 3500', 'wait 500', 'shot first.png', 'wait 500', 'shot now.png'];
    const native = runNative(scriptFile(lines), {SONOPROBE_MOUSE: 'off'});
    assert.equal(native.status, 0, native.stderr);
    const expected = pngRgb(path.join(native.dir, 'now.png'));
    const context = await env.browser.createBrowserContext();
    const page = await context.newPage();
    const script = 'data:text/plain,' + encodeURIComponent(lines.join('\n') + '\n');
    await page.goto(env.base + '?clock=virtual&mouse=off&script=' + encodeURIComponent(script));
    await waitFor(page, () => { try { return FS.stat('/files/now.png').size > 0; } catch (e) { return false; } });
    await sleep(200);
    assert.deepEqual(differing(await canvasRgb(page), expected), []);
    const png = await page.evaluate(() => {
      let s = '';
      for (const b of FS.readFile('/files/now.png')) s += String.fromCharCode(b);
      return btoa(s);
    });
    const file = path.join(native.dir, 'page.png');
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
    assert.deepEqual(differing(pngRgb(file), expected), [], 'the stored-zlib PNG reads back as the same picture');

    await page.evaluate(() => new Promise((r) => FS.syncfs(false, r)));
    await page.goto(env.base);
    await waitFor(page, () => Module.sonoprobe.frames > 0);
    assert.ok((await page.evaluate(() => Module.sonoprobe.files())).includes('now.png'));
    await context.close();
  });

  // Each script in a page of its own (fresh IndexedDB), headless on the virtual clock, as the
  // end-to-end tests run the native program.
  for (const script of e2eScripts) {
    test(`${path.basename(script)}: the same register log and exit status as native`, async () => {
      const native = runNative(path.join(e2eDir, script));
      const page = await openPage(env, `display=headless&script=/e2e/${script}&opl_log=/tmp/opl.log`);
      await waitFor(page, () => Module.sonoprobe.exitStatus !== null, undefined, 120000);
      const result = await page.evaluate(() => ({
        status: Module.sonoprobe.exitStatus,
        log: (() => { try { return FS.readFile('/tmp/opl.log', {encoding: 'utf8'}); } catch (e) { return null; } })(),
      }));
      assert.equal(result.status, native.status, `page ${result.status}, native ${native.status}`);
      assert.ok(native.log && native.log.length > 0, 'the native run logged');
      assert.ok(result.log === native.log, `the logs differ (page ${result.log && result.log.length} bytes, native ${native.log.length})`);
      await page.closeContext();
    });
  }
});

describe('files', () => {
  // A .gen file put in through the page's upload is in the program's directory after a reload,
  // and the program loads it and draws it as the native program draws the same file.
  test('an uploaded .gen file is kept, listed and loaded as natively', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-upload-'));
    const gen = path.join(dir, 'curve.gen');
    execFileSync('/usr/bin/python3', [path.join(helpersDir, 'gen_file.py'), 'make', gen, '3', '400', '2', '700', '300', '11']);
    const script = path.join(e2eDir, 'files/gen_roundtrip_load.txt');
    const native = runNative(script, {}, dir);
    assert.equal(native.status, 0, native.stderr);
    const context = await env.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(env.base);
    await waitFor(page, () => Module.sonoprobe.frames > 0);
    const input = await page.$('#upload');
    await input.uploadFile(gen);
    await waitFor(page, () => Module.sonoprobe.files().includes('curve.gen'));
    await page.evaluate(() => new Promise((r) => FS.syncfs(false, r)));
    await page.goto(env.base + '?clock=virtual&script=/e2e/files/gen_roundtrip_load.txt');
    await waitFor(page, () => { try { return FS.stat('/files/loaded.png').size > 0; } catch (e) { return false; } });
    const png = await page.evaluate(() => {
      let s = '';
      for (const b of FS.readFile('/files/loaded.png')) s += String.fromCharCode(b);
      return btoa(s);
    });
    fs.writeFileSync(path.join(dir, 'page.png'), Buffer.from(png, 'base64'));
    assert.deepEqual(differing(pngRgb(path.join(dir, 'page.png')), pngRgb(path.join(dir, 'loaded.png'))), []);
    await context.close();
  });

  // Printing saves the picture under the first free name and downloads it: the same picture
  // the native program saves when it has no print queue.
  test('printing downloads the picture the native program saves without a queue', async () => {
    const script = path.join(e2eDir, 'files/print_button.txt');
    const native = runNative(script, {SONOPROBE_PRINTER: 'none'});
    assert.equal(native.status, 0, native.stderr);
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-downloads-'));
    const context = await env.browser.createBrowserContext();
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads,
                                                   browserContextId: context.id});
    await page.goto(env.base + '?clock=virtual&script=/e2e/files/print_button.txt');
    const file = path.join(downloads, 'graph001.png');
    for (let i = 0; i < 200 && !fs.existsSync(file); i++) await sleep(50);
    assert.ok(fs.existsSync(file), 'graph001.png downloaded');
    await sleep(200);
    const saved = path.join(native.dir, 'graph001.png');
    const size = (f) => execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)', f], {encoding: 'utf8'});
    assert.equal(size(file), size(saved));
    const raw = (f) => execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; sys.stdout.buffer.write(Image.open(sys.argv[1]).convert("RGB").tobytes())', f]);
    assert.ok(raw(file).equals(raw(saved)), 'the same picture');
    await context.close();
  });
});

// The same scripts through the page's own window host (the canvas, on the virtual clock): every
// screenshot the native run took is taken in the page too, pixel for pixel the same - the
// panel, sweeps, the graph, help, the file windows. A page has no print queue, so the native
// reference runs without one too: both then save the picture and say so.
describe('the page\'s window host against the native screenshots', () => {
  for (const script of e2eScripts) {
    const native = runNative(path.join(e2eDir, script), {SONOPROBE_PRINTER: 'none'});
    const shots = fs.readdirSync(native.dir).filter((f) => f.endsWith('.png') && !f.startsWith('graph')).sort();
    if (shots.length === 0) continue;
    test(`${path.basename(script)}: ${shots.join(', ')}`, async () => {
      const page = await openPage(env, `clock=virtual&script=/e2e/${script}`);
      await waitFor(page, (names) => names.every((n) => { try { return FS.stat('/files/' + n).size > 0; } catch (e) { return false; } }),
                    shots, 120000);
      await sleep(100);
      for (const shot of shots) {
        const png = await page.evaluate((n) => {
          let s = '';
          for (const b of FS.readFile('/files/' + n)) s += String.fromCharCode(b);
          return btoa(s);
        }, shot);
        const file = path.join(native.dir, 'page-' + shot);
        fs.writeFileSync(file, Buffer.from(png, 'base64'));
        assert.deepEqual(differing(pngRgb(file), pngRgb(path.join(native.dir, shot))), [], shot);
      }
      await page.closeContext();
    });
  }
});

describe('settings from the URL query', () => {
  const cases = [
    {query: 'dut=nonsense', says: 'SONOPROBE_DUT'},
    {query: 'clock=sometimes', says: 'SONOPROBE_CLOCK=sometimes is refused'},
    {query: 'colour=red', says: 'SONOPROBE_COLOUR is not a setting'},
  ];
  for (const c of cases) {
    test(`?${c.query} is refused as the environment would be`, async () => {
      const page = await openPage(env, c.query);
      await waitFor(page, () => Module.sonoprobe.exitStatus !== null, undefined, 10000);
      const r = await page.evaluate(() => ({status: Module.sonoprobe.exitStatus, output: Module.sonoprobe.output}));
      assert.equal(r.status, 2);
      assert.ok(r.output.includes(c.says), r.output);
      await page.closeContext();
    });
  }
});

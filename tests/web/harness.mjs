// What the browser tests share: the page's server, Debian's chromium (never a downloaded one)
// with a fresh profile, the native program's reference runs, and PNG pixels read back.
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {serve} from './serve.mjs';

export const webDir = path.resolve(process.env.WEB_TEST_PAGE_DIR || 'build-web/web');
export const nativeBuild = path.resolve(process.env.WEB_TEST_NATIVE_BUILD || 'build');
// The end-to-end tests' folder: each subject's scripts beside its tests, the shared helpers in
// scripts/. e2eScripts: every script as its path there ('panel/start.txt'), in order of name.
export const e2eDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../e2e');
export const helpersDir = path.join(e2eDir, 'scripts');
export const e2eScripts = fs.readdirSync(e2eDir, {withFileTypes: true}).filter((d) => d.isDirectory())
  .flatMap((d) => fs.readdirSync(path.join(e2eDir, d.name)).filter((f) => f.endsWith('.txt')).map((f) => `${d.name}/${f}`))
  .sort((a, b) => (path.basename(a) < path.basename(b) ? -1 : 1));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// extra: flags of the test's own (a fake input device, say).
// Puppeteer's own flags switch the background tab's throttling off; with throttled, those three
// are left out so that a hidden page is treated as a user's would be.
const throttlingOff = ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                       '--disable-backgrounding-occluded-windows'];

export async function startBrowser({throttled = false, args: extra = []} = {}) {
  const server = await serve(webDir, 0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-chromium-'));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', `--user-data-dir=${profile}`, '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  args.push(...extra);
  const browser = await puppeteer.launch({
    executablePath: process.env.WEB_TEST_CHROMIUM || '/usr/bin/chromium', headless: true, args,
    ignoreDefaultArgs: throttled ? throttlingOff : [],
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser, base,
    async close() {
      await browser.close();
      server.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// A page of its own (a fresh context: its own IndexedDB) at the query given.
export async function openPage(env, query = '', {fresh = true} = {}) {
  const context = fresh ? await env.browser.createBrowserContext() : env.browser.defaultBrowserContext();
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport({width: 660, height: 560});
  await page.goto(env.base + (query ? '?' + query : ''));
  page.closeContext = () => (fresh ? context.close() : page.close());
  return page;
}

export async function waitFor(page, fn, arg, timeout = 30000) {
  return page.waitForFunction(fn, {timeout, polling: 20}, arg);
}

// The canvas as RGB bytes.
export async function canvasRgb(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  });
  return Buffer.from(data, 'base64');
}

// A PNG file's pixels as RGB bytes, read by Debian's Pillow (a reader that is not ours).
export function pngRgb(file) {
  return execFileSync('/usr/bin/python3', ['-c',
    'import sys; from PIL import Image; im = Image.open(sys.argv[1]); ' +
    'assert im.size == (640, 480), im.size; sys.stdout.buffer.write(im.convert("RGB").tobytes())', file],
    {maxBuffer: 16 << 20});
}

// Runs the native program headless on a script in a folder of its own (or the one given), with
// a register log.
export function runNative(script, settings = {}, folder = null) {
  const dir = folder || fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-native-'));
  const env = {...process.env, SONOPROBE_DISPLAY: 'headless', SONOPROBE_SCRIPT: script,
               SONOPROBE_OPL_LOG: path.join(dir, 'opl.log'), ...settings};
  for (const k of Object.keys(env)) if (k.startsWith('SONOPROBE_') && env[k] === undefined) delete env[k];
  const run = spawnSync(path.join(nativeBuild, 'sonoprobe'), [], {cwd: dir, env, timeout: 120000});
  const log = fs.existsSync(env.SONOPROBE_OPL_LOG) ? fs.readFileSync(env.SONOPROBE_OPL_LOG, 'utf8') : null;
  return {dir, status: run.status, log, stderr: String(run.stderr)};
}

// The differing pixels of two RGB images of 640 x 480, as [x, y] pairs (at most `most`).
export function differing(a, b, most = 20) {
  const out = [];
  for (let i = 0; i < 640 * 480 && out.length < most; i++)
    if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2])
      out.push([i % 640, Math.floor(i / 640)]);
  return out;
}

// Connects the tests' recorder after the program's worklet; quarters arrive in page.quarters.
export async function listen(page) {
  await waitFor(page, () => Module.sonoprobe.audioNode !== undefined);
  await page.evaluate(async () => {
    const ctx = Module.sonoprobe.audio.context;
    await ctx.audioWorklet.addModule('/test/recorder.js');
    const rec = new AudioWorkletNode(ctx, 'sonoprobe-test-recorder', {numberOfInputs: 1, numberOfOutputs: 0});
    window.quarters = [];
    rec.port.onmessage = (e) => window.quarters.push(e.data);
    Module.sonoprobe.audioNode.connect(rec);
    window.testRecorder = rec;
  });
}

// The frequency of the quarters' rising zero crossings (first to last), in Hz.
export function frequency(quarters) {
  const t = quarters.flatMap((q) => q.crossings);
  if (t.length < 2) return 0;
  return (t.length - 1) * quarters[0].rate / (t[t.length - 1] - t[0]);
}

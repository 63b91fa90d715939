// The unit tests built by emscripten (build-web/unit_tests.js), run under node: the same
// program code as the page's, on wasm32 with libc++. The cases left out need what node's file
// and process emulation does not give, each named with its reason.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import {webDir} from './harness.mjs';

const leftOut = {
  // GoogleTest's CaptureStdout/CaptureStderr redirect file descriptors, which emscripten cannot.
  'Console.HeadlessTextGoesToStandardOutputLineByLine': 'captures stdout',
  'Console.InAWindowNothingGoesToStandardOutput': 'captures stdout',
  'StartUp.AFailedStartPrintsTheLibrarysMessageAndChangesNothingElse': 'captures stderr',
  // mkfifo makes no FIFO under node's file emulation.
  'DutImpulseResponse.AFileThatCannotServeIsRefusedSayingWhy': 'needs a FIFO',
  // The block sizes a window keeps hold the host's pointer size: 16 bytes fewer on wasm32.
  'Loop.AResizeWhoseNewBlockWouldNotFitTheFreedHolesIsRefusedAndKeepsTheBlock': 'sizes for 64-bit pointers',
};

test('the unit tests pass under node', () => {
  const program = path.join(webDir, '..', 'unit_tests.js');
  assert.ok(fs.existsSync(program), `${program} is built by make web`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sonoprobe-node-units-'));
  // Emscripten 3.1.6 takes node's own fetch for a browser's: --no-experimental-fetch.
  const run = spawnSync(process.execPath, ['--no-experimental-fetch', program,
                                           `--gtest_filter=-${Object.keys(leftOut).join(':')}`],
                        {cwd: dir, encoding: 'utf8', timeout: 600000, maxBuffer: 64 << 20});
  fs.rmSync(dir, {recursive: true, force: true});
  const out = run.stdout + run.stderr;
  const failed = out.split('\n').filter((l) => l.startsWith('[  FAILED  ]')).join('\n');
  assert.equal(run.status, 0, failed || out.slice(-2000));
  const passed = /\[  PASSED  \] (\d+) tests?/.exec(out);
  assert.ok(passed && Number(passed[1]) > 500, `passed: ${passed && passed[1]}`);
});

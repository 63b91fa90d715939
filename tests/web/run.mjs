// `make web-test`: the browser tests with the page's folder and the native build given.
//   node tests/web/run.mjs <web folder> <native build folder>
import {spawnSync} from 'node:child_process';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const [webDir, nativeBuild] = process.argv.slice(2);
if (!webDir || !nativeBuild) {
  console.error('usage: node tests/web/run.mjs <web folder> <native build folder>');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const env = {...process.env, WEB_TEST_PAGE_DIR: path.resolve(webDir), WEB_TEST_NATIVE_BUILD: path.resolve(nativeBuild)};
// One file after the other: the unit tests' load must not slow the page under test.
let status = 0;
for (const file of ['browser.test.mjs', 'line_input.test.mjs', 'node_units.test.mjs']) {
  const run = spawnSync(process.execPath, ['--test', path.join(here, file)], {stdio: 'inherit', env});
  if (run.status !== 0) status = 1;
}
process.exit(status);

// The game's shared expectations (tests/game) in Debian's Chromium, under the
// real page: build-web/expectations-site/ is the game's site with the
// expectations' program (tests/game, game_expectations_page) in the game's
// place, served by the site's own server (backends/web/serve.py). The
// program hands over each picture file that the page is about to fetch
// (support/WebPageProbe.js); this puts it where the server serves that path.
// Prints the program's report, and ends with its code: 1 when any case
// failed or the page could not run them.
//
//   node game_expectations.mjs [doctest options…]
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const SITE = process.env.WENDERLOW_EXPECTATIONS_SITE || path.resolve(here, '../../build-web/expectations-site');
const SERVE = path.resolve(here, '../../backends/web/serve.py');

if (!fs.existsSync(path.join(SITE, 'index.html')) || !fs.existsSync(path.join(SITE, 'Wenderlow.js'))) {
  console.error(`no expectations site at ${SITE}: run make web`);
  process.exit(1);
}

// Chromium as the other web tests start it (harness.mjs), but drawing frames
// as fast as it can: the page sets the live region's words in a frame, and
// the driver waits for that frame after each press.
async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-frame-rate-limit', '--disable-gpu-vsync'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const browser = await chromium.launch({
    executablePath: process.env.WENDERLOW_CHROMIUM || '/usr/bin/chromium', headless: true, args,
  });
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  return { context, close: () => browser.close() };
}

// The server, on a port of its own; resolves when it says where it is.
function serve() {
  const server = spawn('/usr/bin/python3', [SERVE, '--port', '0', SITE], { stdio: ['ignore', 'pipe', 'pipe'] });
  // Its log of requests, shown only when the run fails.
  server.log = '';
  server.stderr.on('data', (data) => { server.log += data; });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (data) => {
      said += data;
      const address = /http:\/\/127\.0\.0\.1:\d+\//.exec(said);
      if (address)
        resolve({ server, address: address[0] });
    });
    server.on('exit', (code) => reject(new Error(`serve.py ended (${code}) before it served`)));
  });
}

// Puts what the program's working folder holds at path where the server
// serves it: the bytes of a file, a folder, or nothing.
function place(relative, kind, body) {
  const files = path.join(SITE, 'files');
  const target = path.resolve(SITE, relative);
  if (!target.startsWith(files + path.sep))
    throw new Error(`not a picture file of the site: ${relative}`);
  fs.rmSync(target, { recursive: true, force: true });
  fs.mkdirSync(path.dirname(target), { recursive: true });
  if (kind === 'folder')
    fs.mkdirSync(target);
  else if (kind === 'file')
    fs.writeFileSync(target, body || Buffer.alloc(0));
}

const { server, address } = await serve();
const browser = await launch();
let failed = 1;
try {
  const page = await browser.context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'log')
      console.log(message.text());
    else if (message.type() === 'error' && !message.text().startsWith('Failed to load resource'))
      problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.route('**/__mirror/**', async (route) => {
    const request = route.request();
    const relative = decodeURIComponent(new URL(request.url()).pathname.replace(/^.*?\/__mirror\//, ''));
    try {
      place(relative, request.headers()['x-kind'], request.postDataBuffer());
      await route.fulfill({ status: 204 });
    } catch (error) {
      problems.push(String(error));
      await route.fulfill({ status: 500, body: String(error) });
    }
  });
  // The program takes its arguments from the page's Module (page.js makes
  // it): none but these.
  const options = process.argv.slice(2);
  if (options.length)
    await page.addInitScript((options) => { window.wenderlowExpectationsOptions = options; }, options);
  await page.goto(address + 'index.html');
  const handle = await page.waitForFunction(
    () => document.documentElement.dataset.expectations ?? (document.documentElement.dataset.state === 'failed' ? 'failed' : null),
    null, { timeout: 0, polling: 250 });
  const outcome = await handle.jsonValue();
  for (const problem of problems)
    console.error('page: ' + problem);
  // An error of the page fails the run, whatever the cases said.
  failed = outcome === '0' && problems.length === 0 ? 0 : 1;
  if (outcome === 'failed')
    console.error('the page could not run the expectations');
} finally {
  if (failed)
    process.stderr.write(server.log);
  await browser.close();
  server.kill();
  fs.rmSync(path.join(SITE, 'files'), { recursive: true, force: true });
  fs.mkdirSync(path.join(SITE, 'files'));
}
process.exitCode = failed;

// What the browser tests share: a server on 127.0.0.1 that serves the built
// site, and under other first folders the same site with the picture files
// replaced by a fault; Debian's Chromium driven by playwright-core; and the
// game's expected texts and layout, read from tests/expected/*.rows.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SITE = process.env.WENDERLOW_WEB_SITE || path.resolve(here, '../../build-web/site');
export const MAX_PICTURE_BYTES = 32 * 1024 * 1024;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.woff2': 'font/woff2', '.txt': 'text/plain; charset=utf-8',
};

// --- the rows of tests/expected

function parseRow(text) {
  const values = [];
  let at = 0;
  while (at < text.length) {
    const c = text[at];
    if (c === ' ' || c === ',' || c === '\t') { ++at; continue; }
    if (c === '"') {
      let value = '';
      ++at;
      while (text[at] !== '"') {
        if (text[at] === '\\') {
          const e = text[at + 1];
          value += e === 'r' ? '\r' : e === 'n' ? '\n' : e === 't' ? '\t' : e;
          at += 2;
        } else {
          value += text[at++];
        }
      }
      ++at;
      values.push(value);
      continue;
    }
    const m = /^[^,\s]+/.exec(text.slice(at));
    const word = m[0];
    at += word.length;
    values.push(word === 'true' ? true : word === 'false' ? false : /^-?\d+$/.test(word) ? Number(word) : word);
  }
  return values;
}

export function rows(file) {
  const found = [];
  const text = fs.readFileSync(path.resolve(here, '../expected', file), 'utf8');
  text.split('\n').forEach((line, index) => {
    if (!line.trim() || line.trim().startsWith('//'))
      return;
    const m = /^\s*([A-Z_]+)\((.*)\)\s*$/.exec(line);
    if (!m)
      throw new Error(`${file}:${index + 1}: not a row: ${line}`);
    found.push([m[1], parseRow(m[2])]);
  });
  return found;
}

const of = (file, name) => rows(file).filter(([kind]) => kind === name).map(([, values]) => values);

export const expected = (() => {
  const controls = of('layout.rows', 'CONTROL').map(([name, kind, left, top, width, height, caption, fontPixels, bold, autoSize, shownAtStart]) =>
    ({ name, kind, left, top, width, height, caption, fontPixels, bold, autoSize, shownAtStart }));
  const control = Object.fromEntries(controls.map((c) => [c.name, c]));
  const text = Object.fromEntries(of('texts.rows', 'TEXT'));
  const timeline = of('timeline.rows', 'CLICK').map(([number, kind, step, scene, day, picture]) => ({ number, kind, step, scene, day, picture }));
  const sorted = (name) => of('texts.rows', name).sort((a, b) => a[0] - b[0]).map((v) => v[1]);
  return {
    window: of('layout.rows', 'WINDOW')[0],
    controls, control, text, timeline,
    choiceCaptions: sorted('CHOICE'),
    moodPrefixes: sorted('MOOD'),
    story: Object.fromEntries(of('texts.rows', 'STORY')),
    moves: of('layout.rows', 'MOVED').map(([name, top, step]) => ({ name, top, step })),
    heroines: timeline.find((c) => c.kind === 'activity').picture.split('|'),
  };
})();

// --- the server

// Fault first folders: the site as it is, but every picture file under
// files/ answered as the fault says. Any folders may follow the first.
const FAULTS = {
  missing: (request, response) => { response.writeHead(404, { 'Content-Type': 'text/html' }); response.end('<h1>Not Found</h1>'); },
  refused: (request, response) => { response.writeHead(403, { 'Content-Type': 'text/html' }); response.end('<h1>Forbidden</h1>'); },
  failing: (request, response) => { response.writeHead(500, { 'Content-Type': 'text/html' }); response.end('<h1>Internal Server Error</h1>'); },
  html: (request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!DOCTYPE html><html><body>The file you are looking for is elsewhere.</body></html>');
  },
  empty: (request, response) => { response.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': '0' }); response.end(); },
  // A body past the bound, sent as it is, with a length header that lies.
  huge: (request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/png' });
    const piece = Buffer.alloc(1024 * 1024, 0x41);
    let sent = 0;
    const more = () => {
      while (sent <= MAX_PICTURE_BYTES) {
        sent += piece.length;
        if (!response.write(piece))
          return response.once('drain', more);
      }
      response.end();
    };
    request.socket.on('close', () => { sent = Infinity; });
    more();
  },
  // Past the bound once inflated; small on the wire.
  gzipped: (request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/png', 'Content-Encoding': 'gzip' });
    response.end(hugeGzip());
  },
  // Never answers at all.
  silent: () => {},
  // Answers, sends a little, and never finishes.
  stalling: (request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/png' });
    response.write(fs.readFileSync(path.join(SITE, 'files', 'poko1.png')).subarray(0, 100));
  },
};

let hugeGzipBytes = null;
function hugeGzip() {
  if (!hugeGzipBytes)
    hugeGzipBytes = zlib.gzipSync(Buffer.alloc(MAX_PICTURE_BYTES + 4096, 0), { level: 9 });
  return hugeGzipBytes;
}

// Starts the server; resolves to { url(folder), close(), setPicture(fn) }.
// fixed: { name: Buffer } answers files/<name> with those bytes in the
// folder "fixed".
export async function startServer() {
  const fixed = new Map();
  // The folder "switch" answers its pictures with the fault named here, or
  // as the site does when it is null.
  const switchable = { fault: null };
  // The folder "gated" holds the program back from open() until close().
  const gate = {};
  gate.close = () => {
    gate.done = false;
    gate.opened = new Promise((resolve) => { gate.open = resolve; });
  };
  gate.close();
  const requests = [];
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const parts = url.pathname.split('/').filter(Boolean);
    const folder = parts.shift() || '';
    // Folders between the first and the site's own files only make the
    // address longer.
    const at = parts.findIndex((part) => ['files', 'fonts', 'pictures'].includes(part));
    const rest = at >= 0 ? parts.slice(at).join('/') : parts.pop() || 'index.html';
    const isPicture = rest.startsWith('files/');
    if (isPicture && FAULTS[folder])
      return FAULTS[folder](request, response);
    if (isPicture && folder === 'switch' && switchable.fault)
      return FAULTS[switchable.fault](request, response);
    if (isPicture && folder === 'fixed' && fixed.has(rest.slice(6))) {
      response.writeHead(200, { 'Content-Type': 'image/png' });
      return response.end(fixed.get(rest.slice(6)));
    }
    if (folder === 'gated' && rest === 'Wenderlow.wasm' && !gate.done)
      return gate.opened.then(() => { gate.done = true; server.emit('request', request, response); });
    const file = path.join(SITE, path.normalize(rest));
    if (!file.startsWith(SITE) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      return response.end('not found');
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  server.on('connection', (socket) => { sockets.add(socket); socket.on('close', () => sockets.delete(socket)); });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  return {
    url: (folder = 'site') => `http://127.0.0.1:${port}/${folder}/index.html`,
    base: (folder = 'site') => `http://127.0.0.1:${port}/${folder}/`,
    fixed,
    switchable,
    gate,
    requests,
    close: () => new Promise((resolve) => { for (const s of sockets) s.destroy(); server.close(resolve); }),
  };
}

// --- the browser

// Chromium with a profile of its own that Playwright makes and removes;
// context is a window of the desktop's size, and browser.newContext makes
// others (a phone's).
export async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--force-color-profile=srgb'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const browser = await chromium.launch({
    executablePath: process.env.WENDERLOW_CHROMIUM || '/usr/bin/chromium', headless: true, args,
  });
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  return { browser, context, close: () => browser.close() };
}

// The site's server and a Chromium for the tests of one file: started before
// its first test and ended after its last. Read them as running.server and
// running.browser inside the tests; then is run once both are up.
export function serverAndBrowser(then = async () => {}) {
  const running = {};
  before(async () => {
    running.server = await startServer();
    running.browser = await launch();
    await then(running);
  });
  after(async () => {
    await running.browser?.close();
    await running.server?.close();
  });
  return running;
}

// Opens the game's page and waits until the window is up.
export async function openGame(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // The browser's own words for a failed fetch are not the page's errors.
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource'))
      errors.push(message.text());
  });
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
  page.wenderlowErrors = errors;
  return page;
}

// What the page shows now: texts of the labels, buttons, the message's top.
export async function snapshot(page) {
  return page.evaluate(() => {
    const controls = [...document.querySelectorAll('#form > [data-control]')];
    return controls.map((element) => ({
      id: Number(element.dataset.control),
      tag: element.tagName,
      visible: !element.hidden,
      text: element.textContent,
      left: parseInt(element.style.left, 10), top: parseInt(element.style.top, 10),
      width: parseInt(element.style.width, 10), height: parseInt(element.style.height, 10),
      label: element.getAttribute('aria-label'),
      ariaHidden: element.getAttribute('aria-hidden') === 'true',
    }));
  });
}

export const presses = (page) => page.evaluate(() => Number(document.getElementById('form').dataset.presses || 0));

// Waits until the page has finished press number n (counting from 1).
export async function pressed(page, n) {
  await page.waitForFunction((n) => Number(document.getElementById('form').dataset.presses || 0) >= n, n);
}

// The control ids in creation order, by their names in layout.rows.
export const ID = Object.fromEntries(expected.controls.map((c, i) => [c.name, i]));

// --- pictures on the screen

// The window's pixels as the screen shows them.
export async function windowShot(page) {
  return page.locator('#form').screenshot({ animations: 'disabled', caret: 'hide', scale: 'css' });
}

// Compares a screenshot of the window with picture files of the site, pixel
// by pixel outside the masks (boxes {left, top, width, height} where text
// or buttons lie). Resolves to [{ name, differing, compared }] in the order
// of names. lab is a page of the test's own, where the decoding happens.
export async function compareWithPictures(lab, shot, names, masks, tolerance = 0) {
  const pictures = names.map((name) => fs.readFileSync(path.join(SITE, 'files', name)).toString('base64'));
  return lab.evaluate(async ({ shot, pictures, names, masks, tolerance }) => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
        { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d', { colorSpace: 'srgb' });
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const screen = await pixels(shot);
    const masked = (x, y) => masks.some((m) => x >= m.left && x < m.left + m.width && y >= m.top && y < m.top + m.height);
    const results = [];
    for (let i = 0; i < pictures.length; ++i) {
      const picture = await pixels(pictures[i]);
      let differing = 0, compared = 0;
      const width = Math.min(screen.width, picture.width), height = Math.min(screen.height, picture.height);
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          if (masked(x, y))
            continue;
          ++compared;
          const s = (y * screen.width + x) * 4, p = (y * picture.width + x) * 4;
          // Over the window's face where the picture is see-through.
          const a = picture.data[p + 3] / 255;
          for (let c = 0; c < 3; ++c) {
            const want = picture.data[p + c] * a + 0xF0 * (1 - a);
            if (Math.abs(screen.data[s + c] - want) > tolerance + 1) {
              ++differing;
              break;
            }
          }
        }
      }
      results.push({ name: names[i], differing, compared });
    }
    return results;
  }, { shot: shot.toString('base64'), pictures, names, masks, tolerance });
}

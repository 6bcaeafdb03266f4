// The built site and its zip: what they hold, the zip's index.html at its
// root and its bytes the same when it is made again, every address in the
// page relative, and the game playing below a deep folder and in a frame.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawn } from 'node:child_process';
import http from 'node:http';
import zlib from 'node:zlib';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { serverAndBrowser, openGame, pressed, ID, expected, SITE } from './harness.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pictures = ['angel.png', 'blank.png', 'end.png', 'poko1.png', 'poko2.png', 'poko3.png', 'poko4.png', 'poko5.png'];
const siteFiles = ['FONT-LICENSE.txt', 'LICENSE.txt', 'Wenderlow.js', 'Wenderlow.wasm',
  ...pictures.map((p) => 'files/' + p), 'fonts/WenderlowGothic-Bold.woff2', 'fonts/WenderlowGothic-Regular.woff2',
  'early-title.js', 'index.html', 'page.css', 'page.js', 'pictures/icon.png', 'pictures/start.png', 'pictures/title.png'];

function zipOf() {
  const folder = path.dirname(SITE);
  const zips = fs.readdirSync(folder).filter((name) => /^Wenderlow-.+-web\.zip$/.test(name));
  assert.equal(zips.length, 1, JSON.stringify(zips));
  return path.join(folder, zips[0]);
}

// The names in a zip's central directory, in order.
function zipNames(bytes) {
  const end = bytes.lastIndexOf(Buffer.from('PK\x05\x06', 'latin1'));
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const names = [];
  for (let i = 0; i < count; ++i) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50);
    const nameLength = bytes.readUInt16LE(at + 28), extra = bytes.readUInt16LE(at + 30), comment = bytes.readUInt16LE(at + 32);
    names.push(bytes.subarray(at + 46, at + 46 + nameLength).toString('utf8'));
    at += 46 + nameLength + extra + comment;
  }
  return names;
}

function filesBelow(folder, prefix = '') {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => entry.isDirectory()
    ? filesBelow(path.join(folder, entry.name), prefix + entry.name + '/')
    : [prefix + entry.name]);
}

test('the site holds the page, the program, the fonts, the pictures and both licences', () => {
  assert.deepEqual(filesBelow(SITE).sort(), [...siteFiles].sort());
  for (const name of pictures)
    assert.deepEqual(fs.readFileSync(path.join(SITE, 'files', name)), fs.readFileSync(path.join(source, 'files', name)), name);
  assert.match(fs.readFileSync(path.join(SITE, 'FONT-LICENSE.txt'), 'utf8'), /SIL Open Font License/);
  assert.match(fs.readFileSync(path.join(SITE, 'LICENSE.txt'), 'utf8'), /Wenderlow/);
});

test('every address in the page is relative', () => {
  const page = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
  const addresses = [...page.matchAll(/\b(?:src|href)="([^"]*)"/g)].map((m) => m[1]);
  assert.ok(addresses.length >= 2, JSON.stringify(addresses));
  for (const address of addresses)
    assert.ok(!/^[a-z]+:|^\/\//i.test(address) && !address.startsWith('/'), address);
  const script = fs.readFileSync(path.join(SITE, 'page.js'), 'utf8');
  for (const m of script.matchAll(/'((?:fonts|files)\/[^']*)'/g))
    assert.ok(!m[1].startsWith('/'), m[1]);
});

test('the zip holds the site with index.html at its root, and is made again byte for byte', () => {
  const zip = zipOf();
  const bytes = fs.readFileSync(zip);
  const names = zipNames(bytes).filter((n) => !n.endsWith('/'));
  assert.deepEqual([...names].sort(), [...siteFiles].sort());
  const again = fs.mkdtempSync(path.join(os.tmpdir(), 'wenderlow-site-'));
  try {
    execFileSync('/usr/bin/python3', [path.join(source, 'backends/web/site.py'),
      '--site', path.join(again, 'site'), '--zip', path.join(again, 'again.zip'),
      '--program', path.join(SITE, 'Wenderlow.js'), path.join(SITE, 'Wenderlow.wasm'),
      '--page', ...['index.html', 'early-title.js', 'page.js', 'page.css'].map((n) => path.join(SITE, n)),
      '--fonts', ...['Regular', 'Bold'].map((w) => path.join(SITE, 'fonts', `WenderlowGothic-${w}.woff2`)),
      '--pictures', ...pictures.map((n) => path.join(SITE, 'files', n)),
      '--embedded', ...['title', 'start', 'icon'].map((n) => path.join(SITE, 'pictures', n + '.png')),
      '--copyright', path.join(source, 'debian/copyright'),
      '--font-copyright', '/usr/share/doc/fonts-morisawa-bizud-gothic/copyright',
      '--changelog', path.join(source, 'debian/changelog')]);
    assert.ok(fs.readFileSync(path.join(again, 'again.zip')).equals(bytes), 'the zip came out different');
  } finally {
    fs.rmSync(again, { recursive: true, force: true });
  }
});

test('the fonts carry the cut-down fonts\' own dates, so every build writes the same bytes', () => {
  const hostFonts = process.env.WENDERLOW_HOST_FONT_DIR || path.join(source, 'build/fonts');
  for (const weight of ['Regular', 'Bold']) {
    const dates = execFileSync('/usr/bin/python3', ['-c',
      'import sys\nfrom fontTools.ttLib import TTFont\n'
      + 'for f in sys.argv[1:]:\n    h = TTFont(f)["head"]\n    print(h.created, h.modified)',
      path.join(hostFonts, `WenderlowGothic-${weight}.ttf`), path.join(SITE, 'fonts', `WenderlowGothic-${weight}.woff2`)],
    { encoding: 'utf8' }).trim().split('\n');
    assert.equal(dates.length, 2);
    assert.equal(dates[1], dates[0], weight);
  }
});

// `make serve-web`'s server on a folder of the test's own, started as the
// Makefile starts it; resolves to its address once it prints it.
async function serveFolder(folder) {
  const server = spawn('/usr/bin/python3', [path.join(source, 'backends/web/serve.py'), '--port', '0', '--quiet', folder],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: server.stdout });
  const address = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error('serve.py ended with ' + code)));
    lines.once('line', (line) => {
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(line);
      m ? resolve(m[1]) : reject(new Error('serve.py printed ' + line));
    });
  });
  return { address, stop: () => { server.kill(); } };
}

// One GET of the path as it stands, not made canonical first: { status,
// headers, body (as sent), socketReused }.
function get(agent, address, rawPath, headers = {}) {
  const { hostname, port } = new URL(address);
  return new Promise((resolve, reject) => {
    const request = http.get({ hostname, port, path: rawPath, agent, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks), socketReused: request.reusedSocket }));
    });
    request.on('error', reject);
  });
}

test('make serve-web serves on 127.0.0.1, compressed where asked, over one kept-open connection, nothing above its folder', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wenderlow-serve-'));
  const page = '<!DOCTYPE html><title>Wenderlow</title>' + 'あいうえお'.repeat(200);
  fs.writeFileSync(path.join(folder, 'index.html'), page);
  fs.copyFileSync(path.join(SITE, 'Wenderlow.wasm'), path.join(folder, 'Wenderlow.wasm'));
  fs.copyFileSync(path.join(SITE, 'files', 'poko1.png'), path.join(folder, 'poko1.png'));
  fs.writeFileSync(path.join(path.dirname(folder), path.basename(folder) + '-outside.txt'), 'outside');
  const served = await serveFolder(folder);
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  try {
    // (Accept-Encoding, the coding answered, how to read it back)
    const codings = [
      ['br, gzip', 'br', zlib.brotliDecompressSync],
      ['gzip', 'gzip', zlib.gunzipSync],
      ['gzip;q=0, br;q=0', undefined, (body) => body],
      [undefined, undefined, (body) => body],
    ];
    for (const [accept, coding, decode] of codings) {
      const answer = await get(agent, served.address, '/', accept ? { 'Accept-Encoding': accept } : {});
      assert.equal(answer.status, 200, String(accept));
      assert.equal(answer.headers['content-encoding'], coding, String(accept));
      assert.equal(decode(answer.body).toString('utf8'), page, String(accept));
      if (coding)
        assert.ok(answer.body.length < Buffer.byteLength(page) / 4, `${coding}: ${answer.body.length} bytes`);
    }
    // The same connection throughout, and so for the program and a picture.
    const wasm = await get(agent, served.address, '/Wenderlow.wasm', { 'Accept-Encoding': 'br' });
    assert.equal(wasm.headers['content-type'], 'application/wasm');
    assert.ok(zlib.brotliDecompressSync(wasm.body).equals(fs.readFileSync(path.join(folder, 'Wenderlow.wasm'))));
    const picture = await get(agent, served.address, '/poko1.png', { 'Accept-Encoding': 'br, gzip' });
    assert.equal(picture.headers['content-type'], 'image/png');
    assert.ok(picture.body.equals(fs.readFileSync(path.join(folder, 'poko1.png'))), 'a picture is sent as it is');
    assert.ok(wasm.socketReused && picture.socketReused, 'each request on a new connection');

    // A file changed on disk is served changed, not from the compressed copy.
    const changed = page + '<p>changed</p>';
    fs.writeFileSync(path.join(folder, 'index.html'), changed);
    fs.utimesSync(path.join(folder, 'index.html'), new Date(), new Date(Date.now() + 5000));
    const again = await get(agent, served.address, '/index.html', { 'Accept-Encoding': 'br' });
    assert.equal(zlib.brotliDecompressSync(again.body).toString('utf8'), changed);

    // Nothing above the folder is served.
    for (const above of ['/../' + path.basename(folder) + '-outside.txt', '/%2e%2e/' + path.basename(folder) + '-outside.txt']) {
      const answer = await get(agent, served.address, above);
      assert.ok(!answer.body.toString('utf8').includes('outside'), above);
    }
  } finally {
    agent.destroy();
    served.stop();
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(path.join(path.dirname(folder), path.basename(folder) + '-outside.txt'), { force: true });
  }
});

const running = serverAndBrowser();

test('the game plays below a deep folder and inside a frame', async () => {
  const page = await openGame(running.browser.context, running.server.url('site/games/wenderlow/1.0'));
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  await page.locator(`[data-control="${ID.Com1}"]`).click();
  await pressed(page, 2);
  assert.equal(await page.locator(`[data-control="${ID.Message}"]`).textContent(), expected.story[1].replaceAll('\r\n', '\n'));
  await page.close();

  const host = await running.browser.context.newPage();
  await host.setContent(`<iframe src="${running.server.url('site/in/a/frame')}" width="600" height="420"></iframe>`);
  const frame = host.frameLocator('iframe');
  await frame.locator('html[data-state="playing"]').waitFor({ state: 'attached' });
  await frame.locator(`[data-control="${ID.Title}"]`).click();
  await frame.locator('#form[data-presses="1"]').waitFor({ state: 'attached' });
  await frame.locator(`[data-control="${ID.Com1}"]`).click();
  await frame.locator('#form[data-presses="2"]').waitFor({ state: 'attached' });
  assert.equal(await frame.locator(`[data-control="${ID.Message}"]`).textContent(), expected.story[1].replaceAll('\r\n', '\n'));
  await host.close();
});

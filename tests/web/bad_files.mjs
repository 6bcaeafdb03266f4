// Bad picture files from the server, through the browser build: the box
// gives each the very reason the desktop gives (the shared checks', libpng's
// and zlib's words), the window keeps what it showed, and the same press
// plays once a good file is back. The files are the fuzzer's seeds
// (fuzz/corpus), which the desktop's tests load too.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serverAndBrowser, openGame, snapshot, pressed, presses, ID, expected, SITE } from './harness.mjs';

const corpus = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../fuzz/corpus');
const heroines = ['poko1.png', 'poko2.png', 'poko3.png'];

const running = serverAndBrowser();

const bad = [
  ['empty.png', 'It is not a PNG picture: the file does not begin with the PNG signature.'],
  ['jpeg_bytes.png', 'It is not a PNG picture: the file does not begin with the PNG signature.'],
  ['text.png', 'It is not a PNG picture: the file does not begin with the PNG signature.'],
  ['signature_only.png', 'The file is damaged: it ends before its header chunk (IHDR) is complete.'],
  ['truncated_in_idat.png', 'The file is damaged: its IDAT chunk runs past the end of the file.'],
  ['bad_ihdr_crc.png', 'The file is damaged: its IHDR chunk does not match its checksum (CRC).'],
  ['bad_idat_crc.png', 'The file is damaged: its IDAT chunk does not match its checksum (CRC).'],
  ['bad_idat_data.png', 'The file is damaged: its IDAT chunk cannot be decoded (invalid block type).'],
  ['huge_header_60000x60000.png', 'The picture is 60000 × 60000 pixels, larger than 8192 × 8192.'],
  ['rgb_16bit_5800x5800.png', 'The picture is 5800 × 5800 pixels and needs 128.3 MiB to decode, more than the 128 MiB allowed.'],
  ['text_chunk_claims_2gb.png', 'The file is damaged: its tEXt chunk runs past the end of the file.'],
  ['damaged_chunk_type.png', 'The file is damaged: the chunk at byte 33 has the type 1A A6 81 2D (hexadecimal), which is not four letters.'],
  ['idat_ends_after_one_row.png', 'The file is damaged: its IDAT chunk cannot be decoded (not enough image data).'],
  ['zero_size_header.png', 'The file is damaged: its picture cannot be decoded (Invalid IHDR data).'],
  ['no_idat.png', 'The file is damaged: its IEND chunk cannot be decoded (out of place).'],
];

// Good files of every kind the decoder meets, with their sizes.
const good = [
  ['palette_2x2.png', 2, 2], ['palette_4bit_3x1.png', 3, 1], ['palette_with_trns.png', 2, 1],
  ['grey_1bit_8x1.png', 8, 1], ['grey_alpha_1x2.png', 1, 2], ['rgb_3x2.png', 3, 2], ['rgba_2x2.png', 2, 2],
  ['rgb_16bit_1x1.png', 1, 1], ['interlaced_rgb_3x3.png', 3, 3], ['widest_allowed_8192x1.png', 8192, 1],
];

const choiceClick = expected.timeline.find((c) => c.kind === 'choice').number;

function serve(bytes) {
  for (const name of heroines)
    running.server.fixed.set(name, bytes);
}

async function toTheChoice() {
  const page = await openGame(running.browser.context, running.server.url('fixed'));
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  for (let n = 2; n <= choiceClick; ++n) {
    await page.locator(`[data-control="${ID.Com1}"]`).click();
    await pressed(page, n);
  }
  return page;
}

const canvasSize = (page) => page.evaluate((id) => {
  const canvas = document.querySelector(`[data-control="${id}"] canvas`);
  return [canvas.width, canvas.height];
}, ID.Image1);

test('each bad file gives its reason, the window keeps what it showed, and the retry plays', async () => {
  const page = await toTheChoice();
  const before = await snapshot(page);
  const pattern = new RegExp(`^Cannot open file "${running.server.base('fixed').replace(/[.]/g, '\\.')}files/poko[123]\\.png"\\. (.*)$`, 's');
  for (const [file, reason] of bad) {
    serve(fs.readFileSync(path.join(corpus, file)));
    await page.locator(`[data-control="${ID.Com1}"]`).click();
    await page.waitForFunction(() => document.documentElement.dataset.box === 'open');
    const message = await page.locator('#error-message').getAttribute('data-message');
    const match = pattern.exec(message);
    assert.ok(match, `${file}: ${message}`);
    assert.equal(match[1], reason, file);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.documentElement.dataset.box === 'closed');
    assert.deepEqual(await snapshot(page), before, `${file}: the window changed`);
    assert.deepEqual(await canvasSize(page), [560, 380], `${file}: the picture changed`);
  }
  // The heroine's own file: the same press plays.
  running.server.fixed.clear();
  const count = await presses(page);
  await page.locator(`[data-control="${ID.Com1}"]`).click();
  await pressed(page, count + 1);
  const now = await snapshot(page);
  assert.equal(now[ID.Com1].text, expected.text.next);
  assert.equal(now[ID.Com2].visible, false);
  assert.notEqual(now[ID.Image1].label, before[ID.Image1].label);
  assert.deepEqual(page.wenderlowErrors, []);
  await page.close();
});

test('good files of every colour type, depth and interlacing decode at their own size', async () => {
  for (const [file, width, height] of good) {
    serve(fs.readFileSync(path.join(corpus, file)));
    const page = await toTheChoice();
    const count = await presses(page);
    await page.locator(`[data-control="${ID.Com1}"]`).click();
    await pressed(page, count + 1);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.box ?? 'never'), 'never', file);
    assert.deepEqual(await canvasSize(page), [width, height], file);
    await page.close();
  }
  running.server.fixed.clear();
});

test('a picture file of the game and its pixels as the page draws them', async () => {
  // The pixels of one decoded file against the browser's own decoder, exactly.
  serve(fs.readFileSync(path.join(SITE, 'files', 'poko4.png')));
  const page = await toTheChoice();
  const count = await presses(page);
  await page.locator(`[data-control="${ID.Com1}"]`).click();
  await pressed(page, count + 1);
  const differing = await page.evaluate(async ({ id, url }) => {
    const drawn = document.querySelector(`[data-control="${id}"] canvas`);
    const shown = drawn.getContext('2d').getImageData(0, 0, drawn.width, drawn.height).data;
    const bitmap = await createImageBitmap(await (await fetch(url)).blob(), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const reference = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    if (reference.length !== shown.length)
      return -1;
    let count = 0;
    for (let i = 0; i < shown.length; ++i)
      if (Math.abs(shown[i] - reference[i]) > 1)
        ++count;
    return count;
  }, { id: ID.Image1, url: running.server.base('fixed') + 'files/poko1.png' });
  assert.equal(differing, 0);
  running.server.fixed.clear();
  await page.close();
});

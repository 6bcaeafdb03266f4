// A picture that cannot be had from the server: the modal box with the
// file's full address and the reason, the page unfrozen while it waits, no
// press reaching the game by any way while the box is up, Esc and Enter
// closing it, the focus coming back, and the same press playing once the
// file is back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { serverAndBrowser, openGame, snapshot, pressed, presses, ID, expected, MAX_PICTURE_BYTES } from './harness.mjs';

const running = serverAndBrowser();

const choiceClick = expected.timeline.find((c) => c.kind === 'choice').number;
const BOUND_SECONDS = 5;

// Opens the page in folder and plays to the first activity choice.
async function toTheChoice(folder) {
  const page = await openGame(running.browser.context, running.server.url(folder));
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  for (let n = 2; n <= choiceClick; ++n) {
    await page.locator(`[data-control="${ID.Com1}"]`).click();
    await pressed(page, n);
  }
  assert.equal(await page.locator(`[data-control="${ID.Message}"]`).textContent(), expected.text.choiceMessage);
  return page;
}

const box = (page) => page.evaluate(() => ({
  open: document.getElementById('error-box').open,
  title: document.getElementById('error-title').textContent,
  message: document.getElementById('error-message').dataset.message,
  lines: document.getElementById('error-message').textContent,
  role: document.getElementById('error-box').getAttribute('role'),
  focused: document.activeElement?.id || document.activeElement?.dataset?.control || document.activeElement?.tagName,
}));

const boxOpens = (page) => page.waitForFunction(() => document.documentElement.dataset.box === 'open');
const boxCloses = (page) => page.waitForFunction(() => document.documentElement.dataset.box === 'closed');

function addressPattern(folder) {
  const base = running.server.base(folder).replace(/[.]/g, '\\.');
  return new RegExp(`^Cannot open file "${base}files/poko[123]\\.png"\\. `);
}

// Each fault of the network, and the reason the box gives for it.
const faults = [
  ['missing', 'No such file on the server (HTTP 404).'],
  ['refused', 'The server refused to send the file (HTTP 403).'],
  ['failing', 'The server failed to send the file (HTTP 500).'],
  ['html', 'It is not a PNG picture: the file does not begin with the PNG signature.'],
  ['empty', 'It is not a PNG picture: the file does not begin with the PNG signature.'],
  ['huge', `The server sent more than the ${MAX_PICTURE_BYTES} bytes (32 MiB) that a picture file may hold.`],
  ['gzipped', `The server sent more than the ${MAX_PICTURE_BYTES} bytes (32 MiB) that a picture file may hold.`],
  ['silent', `The server gave no answer within ${BOUND_SECONDS} seconds.`],
  ['stalling', `The server did not send the whole file within ${BOUND_SECONDS} seconds.`],
];

// Counts the frames the page draws, in window.framesWhilePressing, until
// the box opens.
const countFrames = (page) => page.evaluate(() => {
  window.framesWhilePressing = 0;
  const tick = () => { ++window.framesWhilePressing; if (document.documentElement.dataset.box !== 'open') requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
});

for (const [folder, reason] of faults) {
  test(`a picture press against a server that answers "${folder}"`, async () => {
    const page = await toTheChoice(folder);
    const before = await snapshot(page);
    // The page goes on drawing while the press waits.
    await countFrames(page);
    await page.locator(`[data-control="${ID.Com2}"]`).click();
    await boxOpens(page);
    const seen = await box(page);
    assert.equal(seen.title, 'Wenderlow');
    assert.equal(seen.role, 'alertdialog');
    assert.match(seen.message, addressPattern(folder));
    // The box's lines hold the message, broken as the desktop breaks it.
    assert.equal(seen.lines.replace(/\s+/g, ''), seen.message.replace(/\s+/g, ''));
    assert.ok(seen.message.endsWith(' ' + reason), `${seen.message} should end with ${reason}`);
    assert.equal(seen.focused, 'error-ok');
    assert.ok(await page.evaluate(() => window.framesWhilePressing) > 0, 'the page stopped drawing');
    // Image1 keeps its picture; the choice is still open.
    await page.keyboard.press('Escape');
    await boxCloses(page);
    const after = await snapshot(page);
    assert.deepEqual(after, before);
    assert.deepEqual(page.wenderlowErrors, []);
    await page.close();
  });
}

test('a slow server: the page draws, takes no other press and shows nothing of the press until it ends', async () => {
  const page = await toTheChoice('silent');
  const before = await snapshot(page);
  const count = await presses(page);
  await countFrames(page);
  await page.locator(`[data-control="${ID.Com1}"]`).click();
  // A positive sign that the press is waiting: a few frames drawn after it.
  await page.waitForFunction(() => window.framesWhilePressing > 5);
  // Another press by mouse, by key and by script changes nothing.
  await page.locator(`[data-control="${ID.Com3}"]`).click();
  await page.locator(`[data-control="${ID.Com3}"]`).focus();
  await page.keyboard.press('Enter');
  await page.evaluate((id) => document.querySelector(`[data-control="${id}"]`).click(), ID.Com2);
  assert.deepEqual(await snapshot(page), before);
  await boxOpens(page);
  // One press ended, and one only: the refused ones never reached the game.
  assert.equal(await presses(page), count + 1);
  assert.deepEqual(await snapshot(page), before);
  await page.keyboard.press('Enter');
  await boxCloses(page);
  await page.close();
});

test('while the box is up no press reaches the game; Esc and Enter close it and the focus comes back', async () => {
  running.server.switchable.fault = 'missing';
  const page = await toTheChoice('switch');
  const before = await snapshot(page);
  const said = await page.locator('#announcer').textContent();
  await page.locator(`[data-control="${ID.Com3}"]`).focus();
  await page.keyboard.press('Enter');
  await boxOpens(page);
  assert.equal((await box(page)).focused, 'error-ok');
  const count = await presses(page);

  // The mouse on a button behind the box, Tab out of the box, a script's
  // click() and a key on a button: none reaches the game.
  const com1 = before[ID.Com1];
  await page.mouse.click(com1.left + com1.width / 2, com1.top + com1.height / 2);
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press('Tab');
    assert.equal((await box(page)).focused, 'error-ok', 'Tab left the box');
  }
  await page.evaluate((ids) => ids.forEach((id) => document.querySelector(`[data-control="${id}"]`).click()), [ID.Com1, ID.Com2, ID.Com3, ID.Title]);
  // The script's presses arrived and were refused by the window.
  await pressed(page, count + 4);
  assert.deepEqual(await snapshot(page), before);
  assert.equal(await page.locator('#announcer').textContent(), said);
  assert.ok((await box(page)).open);

  // Enter closes it as OK does; the focus is back on the button pressed.
  await page.keyboard.press('Enter');
  await boxCloses(page);
  assert.equal((await box(page)).focused, String(ID.Com3));

  // A second failure, closed with Esc.
  await page.keyboard.press('Space');
  await boxOpens(page);
  await page.keyboard.press('Escape');
  await boxCloses(page);
  assert.equal((await box(page)).focused, String(ID.Com3));
  assert.ok(!(await box(page)).open);

  // The file is back: the same press plays.
  running.server.switchable.fault = null;
  const beforeRetry = await presses(page);
  await page.keyboard.press('Enter');
  await pressed(page, beforeRetry + 1);
  const now = await snapshot(page);
  assert.equal(now[ID.Com2].visible, false);
  assert.equal(now[ID.Com1].text, expected.text.next);
  assert.ok(expected.heroines.length > 0);
  assert.notEqual(now[ID.Image1].label, before[ID.Image1].label, 'the heroine picture did not come');
  assert.deepEqual(page.wenderlowErrors, []);
  await page.close();
});

test('a held Enter presses once, and the box that it opens takes only a fresh Enter', async () => {
  running.server.switchable.fault = 'missing';
  const page = await toTheChoice('switch');
  await page.locator(`[data-control="${ID.Com1}"]`).focus();
  const count = await presses(page);
  await page.keyboard.down('Enter');
  await boxOpens(page);
  // Repeats of the held key, as the keyboard sends them.
  for (let i = 0; i < 5; ++i)
    await page.keyboard.down('Enter');
  assert.ok((await box(page)).open, 'a repeat of the held Enter closed the box');
  await page.keyboard.up('Enter');
  assert.equal(await presses(page), count + 1);
  await page.keyboard.press('Enter');
  await boxCloses(page);
  running.server.switchable.fault = null;
  await page.close();
});

test('a path too long for the screen is shortened in its middle, and the box stays on the screen', async () => {
  const context = await running.browser.browser.newContext({ viewport: { width: 360, height: 400 } });
  const deep = 'missing/' + Array.from({ length: 40 }, (_, i) => `folder-${i}-of-a-long-address`).join('/');
  const page = await openGame(context, running.server.url(deep));
  await page.mouse.click(50, 50);
  await pressed(page, 1);
  const scale = 360 / 560;
  const com1 = expected.control.Com1;
  for (let n = 2; n <= choiceClick + 1; ++n) {
    await page.mouse.click((com1.left + com1.width / 2) * scale, (com1.top + com1.height / 2) * scale);
    if (n <= choiceClick)
      await pressed(page, n);
  }
  await boxOpens(page);
  const { message, lines } = await box(page);
  assert.ok(message.includes('\u2026'), message);
  assert.ok(message.startsWith('Cannot open file "http://127.0.0.1:'), message);
  assert.ok(message.endsWith('.png". No such file on the server (HTTP 404).'), message);
  // Shown in lines that break at spaces, which the break leaves out, or inside a word.
  assert.ok(lines.split('\n').length > 3, lines);
  assert.equal(lines.replace(/\s+/g, ''), message.replace(/\s+/g, ''));
  const shown = await page.locator('#error-box').boundingBox();
  assert.ok(shown.x >= 0 && shown.y >= 0 && shown.x + shown.width <= 360 && shown.y + shown.height <= 400, JSON.stringify(shown));
  // Every line of the text within its box.
  const overflow = await page.evaluate(() => {
    const p = document.getElementById('error-message');
    return p.scrollWidth - p.clientWidth;
  });
  assert.ok(overflow <= 0, `the text runs ${overflow} px past its box`);
  await page.keyboard.press('Escape');
  await boxCloses(page);
  await context.close();
});

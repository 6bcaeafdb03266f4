// The input rules in the page: the title holds the focus and takes Enter,
// Space and the keypad's Enter as one click, a key held there starts the
// game once and つぎへ then takes the keys, also at the title shown before
// the program runs; the title takes a double click once; a double click on
// a button is two presses, a press released outside is none; Tab reaches
// the visible buttons only; a held key presses once; a hidden control takes
// no press, a script's click() included. Then a phone-sized screen with
// touch, the page opened from file://, and a page that writes nothing and
// reads nothing of its address.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';
import { serverAndBrowser, openGame, snapshot, pressed, presses, ID, expected, SITE } from './harness.mjs';

const running = serverAndBrowser();

const message = (page) => page.locator(`[data-control="${ID.Message}"]`).textContent();
const centre = (c) => [c.left + c.width / 2, c.top + c.height / 2];
const COM1 = expected.control.Com1;
const story = (step) => expected.story[step].replaceAll('\r\n', '\n');
const focusedId = (page) => page.evaluate(() => document.activeElement?.id || (document.activeElement?.dataset?.control ?? document.activeElement?.tagName));
// Whether the focused element shows the focus, as page.css draws it.
const focusDrawn = (page) => page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle !== 'none');

// The keys as Playwright's keyboard names them, and as the page gets them.
const KEYS = [['Enter', 'Enter'], ['Space', ' '], ['the keypad\'s Enter', 'NumpadEnter']];

// The game just started by one title click: the first screen, the focus on
// つぎへ, drawn there; a fresh Enter plays the story's first line.
async function startedOnce(page, how) {
  const shot = await snapshot(page);
  assert.equal(shot[ID.Title].visible, false, how);
  assert.deepEqual([ID.Com1, ID.Com2, ID.Com3].map((id) => shot[id].visible), [true, false, false], how);
  assert.equal(await message(page), expected.control.Message.caption, how);
  assert.equal(await presses(page), 1, how);
  assert.equal(await focusedId(page), String(ID.Com1), how);
  assert.equal(await focusDrawn(page), true, `${how}: the focus on つぎへ is not drawn`);
  await page.keyboard.press('Enter');
  await pressed(page, 2);
  assert.equal(await message(page), story(1), how);
  assert.equal(await presses(page), 2, how);
}

test('the title holds the focus, unseen until a key is used; Enter, Space or the keypad\'s Enter there is one title click', async () => {
  for (const [name, key] of KEYS) {
    const page = await openGame(running.browser.context, running.server.url());
    assert.equal(await focusedId(page), String(ID.Title), name);
    assert.equal(await focusDrawn(page), false, `${name}: the focus is drawn before any key`);
    // Tab goes where the browser takes it, and presses nothing; Shift+Tab
    // comes back to the title, which shows the focus now.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focusedId(page), String(ID.Title), name);
    assert.equal(await focusDrawn(page), true, `${name}: the focus reached by the keyboard is not drawn`);
    assert.equal(await presses(page), 0, name);
    await page.keyboard.press(key);
    await pressed(page, 1);
    await startedOnce(page, name);
    assert.deepEqual(page.wenderlowErrors, [], name);
    await page.close();
  }
});

test('a key held at the title starts the game once, and つぎへ waits for a fresh press', async () => {
  for (const [name, key] of KEYS) {
    const page = await openGame(running.browser.context, running.server.url());
    await page.keyboard.down(key);
    // Playwright sends a key that is down already as the keyboard's
    // repeats, with repeat set.
    for (let i = 0; i < 8; ++i)
      await page.keyboard.down(key);
    await page.keyboard.up(key);
    await pressed(page, 1);
    await startedOnce(page, `held ${name}`);
    await page.close();
  }
});

test('Space holds つぎへ pushed in, drawn as the mouse pushes it in, and presses it as it comes up, unless the keyboard went elsewhere', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  await page.keyboard.press('Enter');
  await pressed(page, 1);
  const button = page.locator(`[data-control="${ID.Com1}"]`);
  const look = async () => {
    const shot = await button.screenshot({ animations: 'disabled', caret: 'hide', scale: 'css' });
    // The face, in columns at the left beside the caption, inside the
    // frame and the focus ring that the keyboard's focus draws over it.
    return page.evaluate(async (base64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const column = [];
      for (let y = 4; y < bitmap.height - 4; ++y)
        for (const x of [4, 6])
          column.push(Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)).join(','));
      return column.join(' ');
    }, shot.toString('base64'));
  };
  // Pushed in by the mouse, let go outside: no press.
  await page.mouse.move(10, 10);
  const up = await look();
  const box = await button.boundingBox();
  await page.mouse.move(box.x + 6, box.y + box.height / 2);
  await page.mouse.down();
  const byMouse = await look();
  await page.mouse.move(10, 10);
  await page.mouse.up();
  assert.notEqual(byMouse, up);
  await button.focus();
  await page.keyboard.down(' ');
  assert.equal(await button.evaluate((b) => b.classList.contains('held')), true);
  assert.equal(await look(), byMouse, 'Space draws the button otherwise than the mouse pushes it in');
  assert.equal(await presses(page), 1);
  await page.keyboard.up(' ');
  await pressed(page, 2);
  assert.equal(await button.evaluate((b) => b.classList.contains('held')), false);
  assert.equal(await message(page), story(1));

  // Held while the browser's window loses the keyboard: let go unpressed.
  await page.keyboard.down(' ');
  assert.equal(await button.evaluate((b) => b.classList.contains('held')), true);
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  assert.equal(await button.evaluate((b) => b.classList.contains('held')), false);
  await page.keyboard.up(' ');
  await page.keyboard.press('Enter');
  await pressed(page, 3);
  assert.equal(await presses(page), 3);
  assert.equal(await message(page), story(2));
  await page.close();
});

test('the title shown before the program runs takes a key, kept for the program', async () => {
  for (const [name, key] of KEYS) {
    running.server.gate.close();
    const page = await running.browser.context.newPage();
    await page.goto(running.server.url('gated'));
    // It holds the focus from the start.
    await page.waitForFunction(() => {
      const title = document.getElementById('early-title');
      return title?.complete && title.naturalWidth === 560 && document.activeElement === title;
    });
    assert.notEqual(await page.evaluate(() => document.documentElement.dataset.state), 'playing');
    await page.keyboard.press(key);
    running.server.gate.open();
    await pressed(page, 1);
    await startedOnce(page, `${name} before the program ran`);
    await page.close();
  }
});

test('a double click on the title is one click', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  // A double click right where the first button appears.
  await page.mouse.dblclick(...centre(COM1));
  await pressed(page, 1);
  // Both halves are handled once the second has come; only the first pressed.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  const shot = await snapshot(page);
  assert.equal(shot[ID.Title].visible, false);
  assert.equal(await message(page), expected.control.Message.caption);
  await page.close();
});

test('a click on the title before the program has started is not lost', async () => {
  running.server.gate.close();
  const page = await running.browser.context.newPage();
  await page.goto(running.server.url('gated'));
  // The title is up while the program is held back.
  await page.waitForFunction(() => {
    const title = document.getElementById('early-title');
    return title?.isConnected && title.complete && title.naturalWidth === 560;
  });
  assert.notEqual(await page.evaluate(() => document.documentElement.dataset.state), 'playing');
  await page.mouse.click(100, 100);
  running.server.gate.open();
  await pressed(page, 1);
  const shot = await snapshot(page);
  assert.equal(shot[ID.Title].visible, false);
  assert.equal(shot[ID.Com1].visible, true);
  assert.equal(await message(page), expected.control.Message.caption);
  await page.close();
});

test('a double click on a button is two presses; a press released outside is none', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  await page.mouse.dblclick(...centre(COM1));
  await pressed(page, 3);
  assert.equal(await message(page), story(2));
  // Down on the button, up outside it.
  await page.mouse.move(...centre(COM1));
  await page.mouse.down();
  await page.mouse.move(200, 200, { steps: 4 });
  await page.mouse.up();
  // Down outside, up on the button.
  await page.mouse.move(200, 200);
  await page.mouse.down();
  await page.mouse.move(...centre(COM1), { steps: 4 });
  await page.mouse.up();
  // A real press after them is the next step: the two before were none.
  await page.mouse.click(...centre(COM1));
  await pressed(page, 4);
  assert.equal(await message(page), story(3));
  assert.equal(await presses(page), 4);
  await page.close();
});

test('Tab and Shift+Tab move among the visible buttons only; a held key presses once', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  // Story steps 1 to 5: the fifth opens the choice of three.
  for (let n = 2; n <= 6; ++n) {
    await page.locator(`[data-control="${ID.Com1}"]`).focus();
    await page.keyboard.press(n % 2 ? ' ' : 'Enter');
    await pressed(page, n);
  }
  assert.equal(await message(page), expected.text.choiceMessage);
  await page.locator(`[data-control="${ID.Com1}"]`).focus();
  const order = [];
  for (let i = 0; i < 6; ++i) {
    await page.keyboard.press('Tab');
    order.push(await focusedId(page));
  }
  // Three buttons in tab order; whatever the page lets Tab leave to, it is
  // no other control of the window.
  const buttons = [ID.Com1, ID.Com2, ID.Com3].map(String);
  const inWindow = order.filter((id) => /^\d+$/.test(id));
  assert.ok(inWindow.every((id) => buttons.includes(id)), JSON.stringify(order));
  assert.deepEqual(inWindow.slice(0, 2), [String(ID.Com2), String(ID.Com3)]);
  await page.locator(`[data-control="${ID.Com3}"]`).focus();
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focusedId(page), String(ID.Com2));

  // A held Enter on たのしむ: one activity, then the single つぎへ button.
  await page.locator(`[data-control="${ID.Com1}"]`).focus();
  const count = await presses(page);
  await page.keyboard.down('Enter');
  await pressed(page, count + 1);
  for (let i = 0; i < 8; ++i)
    await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  // The focus was handed on to the button that stayed; the next fresh key presses it.
  assert.equal(await focusedId(page), String(ID.Com1));
  await page.keyboard.press(' ');
  await pressed(page, count + 2);
  assert.equal(await presses(page), count + 2, 'the held Enter pressed more than once');
  assert.equal(await message(page), expected.text.nextWeek);
  await page.close();
});

test('a hidden control takes no press by any way', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  // Before the title click every button is hidden: a script's click() on
  // each reaches the window, which refuses it.
  await page.evaluate((ids) => ids.forEach((id) => document.querySelector(`[data-control="${id}"]`).click()), [ID.Com1, ID.Com2, ID.Com3]);
  await pressed(page, 3);
  const shot = await snapshot(page);
  assert.equal(shot[ID.Title].visible, true);
  assert.equal(shot[ID.Message].text, expected.control.Message.caption);
  assert.ok([ID.Com1, ID.Com2, ID.Com3].every((id) => !shot[id].visible));
  await page.close();
});

test('a phone-sized screen: the box scaled as one picture to fit, played by touch', async () => {
  const context = await running.browser.browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(running.server.url());
  await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
  const box = await page.locator('#form').boundingBox();
  assert.ok(Math.abs(box.width - 360) < 1, JSON.stringify(box));
  assert.ok(Math.abs(box.height - 380 * 360 / 560) < 1, JSON.stringify(box));
  await page.screenshot({ path: path.join(process.env.WENDERLOW_SHOTS || '/tmp', 'wenderlow-phone.png') });
  // Taps at the scaled places.
  const scale = box.width / 560;
  await page.touchscreen.tap(100 * scale, 100 * scale);
  await pressed(page, 1);
  const [x, y] = centre(COM1);
  await page.touchscreen.tap(x * scale, y * scale);
  await pressed(page, 2);
  assert.equal(await message(page), story(1));
  await context.close();
});

test('opened from file://, the page says in Japanese and English that it must be served', async () => {
  const page = await running.browser.context.newPage();
  await page.goto('file://' + path.join(SITE, 'index.html'));
  await page.waitForFunction(() => document.documentElement.dataset.state === 'not-served');
  const shown = await page.locator('#not-served').innerText();
  assert.match(shown, /ウェブサーバー/);
  assert.match(shown, /must be served by a web server/);
  assert.match(shown, /python3 -m http\.server --bind 127\.0\.0\.1/);
  assert.equal(await page.locator('#form').isVisible(), false);
  await page.close();
});

test('the page writes nothing and takes nothing from its address', async () => {
  const page = await openGame(running.browser.context, running.server.url() + '?seed=1#Com2');
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  const kept = await page.evaluate(async () => ({
    cookies: document.cookie,
    local: localStorage.length,
    session: sessionStorage.length,
    caches: 'caches' in window ? (await caches.keys()).length : 0,
    databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
    workers: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0,
  }));
  assert.deepEqual(kept, { cookies: '', local: 0, session: 0, caches: 0, databases: 0, workers: 0 });
  assert.equal(await message(page), expected.control.Message.caption);
  await page.close();
});

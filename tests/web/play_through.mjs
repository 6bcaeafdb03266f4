// A whole game in Chromium, by mouse and by keyboard: every press's texts,
// buttons and mood values as the design's script says, and every picture
// file the story loads, found by its pixels on the screen outside the text.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { serverAndBrowser, openGame, snapshot, pressed, presses, ID, expected, windowShot, compareWithPictures } from './harness.mjs';

let lab;
const running = serverAndBrowser(async ({ browser }) => {
  lab = await browser.context.newPage();
});

const COM1 = expected.control.Com1;
const BUTTON_TOPS = expected.controls.filter((c) => c.kind === 'button').map((c) => c.top);
const collapse = expected.timeline.find((c) => c.kind === 'collapse').number;
const firstActivity = expected.timeline.find((c) => c.kind === 'activity').number;
const firstDespair = expected.timeline.find((c) => c.kind === 'despair').number;
const messageTop = expected.control.Message.top;
const messageTopLater = expected.moves.find((m) => m.name === 'Message').top;
const storyPictures = Object.fromEntries(expected.timeline.filter((c) => c.picture && !c.picture.includes('|')).map((c) => [c.number, c.picture]));
const labels = expected.controls.filter((c) => c.kind === 'label').map((c) => c.name);
const NEXT = expected.text.next;

function texts(shot) {
  const byName = {};
  for (const c of expected.controls)
    byName[c.name] = shot[ID[c.name]];
  return byName;
}

function moods(named) {
  return expected.moodPrefixes.map((prefix, i) => {
    const text = named['Status' + (i + 1)].text;
    assert.ok(text.startsWith(prefix), `mood label ${i + 1} reads ${text}`);
    return Number(text.slice(prefix.length));
  });
}

const visibleButtons = (named) => ['Com1', 'Com2', 'Com3'].map((n) => named[n]).filter((b) => b.visible);

// The text and the buttons' boxes, where the picture does not show.
function masks(named) {
  return [...labels.map((n) => named[n]), ...['Com1', 'Com2', 'Com3'].map((n) => named[n])]
    .map(({ left, top, width, height }) => ({ left: left - 1, top: top - 1, width: width + 2, height: height + 2 }));
}

async function focusButton(page, id) {
  for (let tries = 0; tries < 8; ++tries) {
    if (await page.evaluate((id) => document.activeElement?.dataset?.control === String(id), id))
      return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached button ${id}`);
}

function checkClick(n, kind, now, before, where) {
  const message = now.Message.text;
  const buttons = visibleButtons(now);
  const captions = buttons.map((b) => b.text);
  const tops = buttons.map((b) => b.top);
  assert.equal(now.Message.top, n >= collapse ? messageTopLater : messageTop, where);
  for (const b of buttons)
    assert.deepEqual([b.left, b.width, b.height], [COM1.left, COM1.width, COM1.height], where);
  assert.equal(now.Title.visible, false, where);
  if (kind === 'title') {
    assert.equal(message, expected.control.Message.caption, where);
    assert.deepEqual([captions, tops], [[COM1.caption], [COM1.top]], where);
  } else if (kind === 'end') {
    assert.deepEqual(captions, [], where);
    assert.equal(message, '', where);
  } else if (kind === 'choice') {
    assert.equal(message, expected.text.choiceMessage, where);
    assert.deepEqual([captions, tops], [expected.choiceCaptions, BUTTON_TOPS], where);
  } else if (kind === 'oshimai') {
    assert.equal(message, expected.text.oshimaiMessage, where);
    assert.deepEqual([captions, tops], [BUTTON_TOPS.map(() => expected.text.oshimaiCaption), BUTTON_TOPS], where);
  } else {
    assert.deepEqual([captions, tops], [[NEXT], [COM1.top]], where);
    assert.ok(message, `${where}: the message is empty`);
    assert.notEqual(message, before.Message.text, where);
  }
  if (kind === 'nextWeek')
    assert.equal(message, expected.text.nextWeek, where);
  if (kind === 'story' || kind === 'collapse')
    assert.equal(message, expected.story[expected.timeline[n - 1].step].replaceAll('\r\n', '\n'), where);
  assert.equal(now.Day.text, expected.timeline[n - 1].day, where);

  const m = moods(now), then = moods(before);
  if (kind === 'activity')
    assert.ok(m.every((v, i) => v >= then[i]) && m.reduce((a, b) => a + b) > then.reduce((a, b) => a + b), `${where}: ${then} -> ${m}`);
  else if (kind === 'despair')
    assert.ok(m.every((v, i) => v <= then[i]) && m.reduce((a, b) => a + b) < then.reduce((a, b) => a + b), `${where}: ${then} -> ${m}`);
  else if (kind !== 'collapse')
    assert.deepEqual(m, then, `${where}: the mood values changed`);
  if (n < firstActivity)
    assert.deepEqual(m, [30, 30, 30, 30], where);
  if (n >= collapse && n < firstDespair)
    assert.deepEqual(m, [1, 1, 1, 1], where);
}

async function checkPicture(page, n, kind, now, before, beforeShot, where) {
  const shot = await windowShot(page);
  const names = storyPictures[n] ? [storyPictures[n]] : kind === 'activity' ? expected.heroines : null;
  if (names) {
    const results = await compareWithPictures(lab, shot, names, masks(now));
    const matching = results.filter((r) => r.differing === 0).map((r) => r.name);
    assert.ok(matching.length > 0, `${where}: the screen shows none of ${names}: ${JSON.stringify(results)}`);
    if (storyPictures[n])
      assert.deepEqual(matching, [storyPictures[n]], where);
  } else if (kind !== 'title') {
    // Every other press leaves the picture as it was, outside the text as it
    // was and as it is.
    assert.ok(beforeShot, where);
    const same = await lab.evaluate(async ({ a, b, masks }) => {
      const decode = async (base64) => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [x, y] = [await decode(a), await decode(b)];
      let differing = 0;
      for (let py = 0; py < x.height; ++py)
        for (let px = 0; px < x.width; ++px) {
          if (masks.some((m) => px >= m.left && px < m.left + m.width && py >= m.top && py < m.top + m.height))
            continue;
          const i = (py * x.width + px) * 4;
          if (x.data[i] !== y.data[i] || x.data[i + 1] !== y.data[i + 1] || x.data[i + 2] !== y.data[i + 2])
            ++differing;
        }
      return differing;
    }, { a: shot.toString('base64'), b: beforeShot.toString('base64'), masks: [...masks(now), ...masks(before)] });
    assert.equal(same, 0, `${where}: the picture changed in ${same} pixels`);
  }
  return shot;
}

async function play(byKeyboard) {
  const page = await openGame(running.browser.context, running.server.url());
  const how = byKeyboard ? 'keyboard' : 'mouse';
  const keys = ['Enter', ' '];
  let now = texts(await snapshot(page));
  // At start only the title shows; the labels wait under it with their designed texts.
  assert.equal(now.Title.visible, true);
  for (const name of labels)
    assert.equal(now[name].text, expected.control[name].caption.replaceAll('\r\n', '\n'), name);
  assert.deepEqual(visibleButtons(now), []);
  let shot = null;
  let pressesMade = 0;
  for (const click of expected.timeline) {
    const { number: n, kind } = click;
    const before = now;
    const where = `${how} play, click ${n} (${kind})`;
    if (n === 1) {
      await page.mouse.click(100, 100);
    } else {
      const choice = visibleButtons(before).length === 3 ? pressesMade % 3 : 0;
      const target = before[['Com1', 'Com2', 'Com3'][choice]];
      if (byKeyboard) {
        await focusButton(page, target.id);
        await page.keyboard.press(keys[pressesMade % keys.length]);
      } else {
        await page.mouse.click(target.left + target.width / 2, target.top + target.height / 2);
      }
      ++pressesMade;
    }
    await pressed(page, n);
    now = texts(await snapshot(page));
    checkClick(n, kind, now, before, where);
    shot = await checkPicture(page, n, kind, now, before, shot, where);
  }
  // The game is over: nothing is left to press, and a click where the first
  // button was changes nothing.
  assert.deepEqual(visibleButtons(now), []);
  const downs = () => Number(document.getElementById('form').dataset.mouseDowns || 0);
  const before = await page.evaluate(downs);
  const count = await presses(page);
  const said = await page.locator('#announcer').textContent();
  await page.mouse.click(COM1.left + COM1.width / 2, COM1.top + COM1.height / 2);
  // The click reaches the picture beneath, which takes no press: the page
  // hands it over, and no press follows.
  await page.waitForFunction(`(${downs})() > ${before}`);
  assert.equal(await presses(page), count, 'a click after the end pressed something');
  assert.deepEqual(texts(await snapshot(page)), now, 'a click after the end changed the window');
  assert.equal(await page.locator('#announcer').textContent(), said, 'a click after the end was announced');
  assert.deepEqual(page.wenderlowErrors, []);
  await page.close();
}

test('a whole game by mouse', () => play(false));
test('a whole game by keyboard', () => play(true));

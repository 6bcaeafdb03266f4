// The page as a screen reader gets it, after each press of a whole game:
// Chromium's accessibility tree (pictures named by their descriptions, the
// title a focused button by its name and hint, labels as text, buttons by
// their captions, hidden and covered controls left out) and the one polite
// live region, which says what the desktop's announcement says. The title
// before the program runs is named as the program names it, and after
// Enter on the title つぎへ has the focus.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { serverAndBrowser, openGame, snapshot, pressed, ID, expected, SITE } from './harness.mjs';

const running = serverAndBrowser();

const labels = expected.controls.filter((c) => c.kind === 'label').map((c) => c.name);
const storyPictures = Object.fromEntries(expected.timeline.filter((c) => c.picture && !c.picture.includes('|')).map((c) => [c.number, c.picture]));

// The tree's nodes that are not ignored: { role, name, description, live,
// focusable, focused }.
async function tree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const property = (n, name) => n.properties?.find((p) => p.name === name)?.value?.value;
  return nodes.filter((n) => !n.ignored).map((n) => ({
    role: n.role?.value,
    name: n.name?.value ?? '',
    description: n.description?.value ?? '',
    live: property(n, 'live'),
    focusable: property(n, 'focusable') === true,
    focused: property(n, 'focused') === true,
  }));
}

const TITLE = { role: 'button', name: expected.text.titleName, description: expected.text.titleHint };
const isTitle = (n) => n.name === TITLE.name;
// The nodes that the keyboard reaches, within the page (which is one too).
const focusable = (nodes) => nodes.filter((n) => (n.focusable || n.focused) && n.role !== 'RootWebArea')
  .map(({ role, name, description, focused }) => ({ role, name, description, focused }));

function inOrder(text, pieces) {
  let at = 0;
  for (const piece of pieces) {
    const found = text.indexOf(piece, at);
    if (found < 0)
      return false;
    at = found + piece.length;
  }
  return true;
}

const moodWords = (shot) => expected.moodPrefixes.map((prefix, i) => {
  const text = shot[ID['Status' + (i + 1)]].text;
  return `${prefix.slice(0, -1)} ${text.slice(prefix.length)}`;
});

async function heardAfter(page, n) {
  await page.waitForFunction((n) => Number(document.getElementById('announcer').dataset.said) >= n, n);
  return page.locator('#announcer').textContent();
}

test('the accessibility tree and the live region after each press of a whole game', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  // At start: the title by its name and hint, and nothing it covers.
  let nodes = await tree(page);
  assert.deepEqual(nodes.filter(isTitle).map((n) => [n.role, n.description]), [[TITLE.role, TITLE.description]], JSON.stringify(nodes));
  for (const name of labels)
    assert.ok(!nodes.some((n) => n.role === 'StaticText' && n.name === expected.control[name].caption), `${name} is read under the title`);
  assert.ok(!nodes.some((n) => n.role === 'button' && n.name !== '' && !isTitle(n)), 'a hidden button is read');
  const live = nodes.filter((n) => n.live === 'polite');
  assert.equal(live.length, 1, JSON.stringify(live));
  assert.equal(live[0].role, 'status');

  let shot = await snapshot(page);
  let picture = shot[ID.Image1].label;
  const firstHeard = [];
  for (const click of expected.timeline) {
    const { number: n, kind } = click;
    const before = shot;
    const where = `press ${n} (${kind})`;
    if (n === 1) {
      await page.mouse.click(100, 100);
    } else {
      const buttons = ['Com1', 'Com2', 'Com3'].map((name) => before[ID[name]]).filter((b) => b.visible);
      const target = buttons[n % buttons.length];
      await page.mouse.click(target.left + target.width / 2, target.top + target.height / 2);
    }
    await pressed(page, n);
    const heard = await heardAfter(page, n);
    shot = await snapshot(page);
    nodes = await tree(page);
    if (n <= 5)
      firstHeard.push(heard);

    // The tree: the picture by its description, each shown label as text,
    // the shown buttons by their captions and nothing hidden.
    const image = shot[ID.Image1];
    assert.ok(image.label, `${where}: the picture has no name`);
    assert.ok(nodes.some((n) => n.role === 'image' && n.name === image.label), `${where}: ${JSON.stringify(nodes)}`);
    assert.ok(!nodes.some(isTitle), `${where}: the hidden title is read`);
    for (const name of labels) {
      const text = shot[ID[name]].text;
      for (const line of text.split('\n').filter(Boolean))
        assert.ok(nodes.some((n) => n.role === 'StaticText' && n.name.includes(line)), `${where}: ${name} "${line}" is not read`);
    }
    const buttons = ['Com1', 'Com2', 'Com3'].map((name) => shot[ID[name]]);
    const readButtons = nodes.filter((n) => n.role === 'button').map((n) => n.name);
    assert.deepEqual(readButtons, buttons.filter((b) => b.visible).map((b) => b.text), where);

    // The live region: what changed, in reading order.
    const wanted = [];
    if (image.label !== picture)
      wanted.push(image.label);
    if (storyPictures[n])
      assert.notEqual(image.label, picture, `${where}: ${storyPictures[n]} did not come`);
    picture = image.label;
    if (n === 1 || shot[ID.Day].text !== before[ID.Day].text)
      wanted.push(shot[ID.Day].text);
    const message = shot[ID.Message].text;
    if (n === 1 || message !== before[ID.Message].text)
      wanted.push(...message.split('\n').filter(Boolean));
    if (n === 1 || moodWords(shot).join() !== moodWords(before).join())
      wanted.push(...moodWords(shot));
    if (message === expected.text.choiceMessage)
      wanted.push(...expected.choiceCaptions);
    if (message === expected.text.oshimaiMessage)
      wanted.push(...buttons.map(() => expected.text.oshimaiCaption));
    assert.ok(wanted.length > 0, `${where} changed nothing`);
    assert.ok(inOrder(heard, wanted), `${where}: the live region says "${heard}", which lacks or misorders ${JSON.stringify(wanted)}`);
    assert.notEqual(heard, expected.text.nothingNew, where);
  }
  // The first two, word for word as the desktop says them.
  assert.equal(firstHeard[0], '笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30');
  assert.equal(firstHeard[1], expected.story[1]);
  console.log('the first five presses said:\n' + firstHeard.join('\n'));
  assert.deepEqual(page.wenderlowErrors, []);
  await page.close();
});

test('the title is a focused button, named and described as the program has it, and after Enter つぎへ has the focus', async () => {
  const page = await openGame(running.browser.context, running.server.url());

  const atStart = await tree(page);
  console.log('the focusable nodes at start: ' + JSON.stringify(focusable(atStart)));
  assert.deepEqual(focusable(atStart), [{ ...TITLE, focused: true }]);
  // The page's own attributes come from the program: the same words.
  const title = page.locator(`[data-control="${ID.Title}"]`);
  assert.equal(await title.getAttribute('aria-label'), TITLE.name);
  assert.equal(await title.getAttribute('aria-description'), TITLE.description);

  await page.keyboard.press('Enter');
  await pressed(page, 1);
  const heard = await heardAfter(page, 1);
  const afterEnter = await tree(page);
  console.log('the focusable nodes after Enter: ' + JSON.stringify(focusable(afterEnter)));
  assert.deepEqual(focusable(afterEnter), [{ role: 'button', name: expected.text.next, description: '', focused: true }]);
  assert.ok(!afterEnter.some(isTitle), 'the hidden title is read');
  // Enter says what the title's click says.
  assert.ok(heard.startsWith(await page.locator(`[data-control="${ID.Image1}"]`).getAttribute('aria-label')), heard);
  assert.deepEqual(page.wenderlowErrors, []);
  await page.close();
});

test('the title before the program runs is a focused button, named and described in the program\'s words', async () => {
  // The page's own words, which it shows until the program runs.
  const html = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8');
  const early = /<img id="early-title"[^>]*>/s.exec(html)[0];
  const attribute = (name) => new RegExp(`\\s${name}="([^"]*)"`).exec(early)?.[1];
  assert.deepEqual([attribute('role'), attribute('alt'), attribute('aria-description')], [TITLE.role, TITLE.name, TITLE.description]);
  running.server.gate.close();
  const page = await running.browser.context.newPage();
  await page.goto(running.server.url('gated'));
  await page.waitForFunction(() => document.activeElement?.id === 'early-title');
  const nodes = await tree(page);
  assert.deepEqual(focusable(nodes), [{ ...TITLE, focused: true }], JSON.stringify(nodes));
  running.server.gate.open();
  await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
  await page.close();
});

test('the title click says the whole screen, and a press of the hidden title says nothing', async () => {
  const page = await openGame(running.browser.context, running.server.url());
  await page.mouse.click(100, 100);
  await pressed(page, 1);
  const heard = await heardAfter(page, 1);
  assert.ok(heard.startsWith(await page.locator(`[data-control="${ID.Image1}"]`).getAttribute('aria-label')));
  // A script's click on the hidden title: refused, and silent.
  await page.evaluate((id) => document.querySelector(`[data-control="${id}"]`).click(), ID.Title);
  await pressed(page, 2);
  assert.equal(await page.locator('#announcer').textContent(), heard);
  await page.close();
});

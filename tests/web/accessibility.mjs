// The page as a screen reader gets it, after each press of a whole game:
// Chromium's accessibility tree (pictures named by their descriptions or
// the title's name, labels as text, buttons by their captions, hidden and
// covered controls left out) and the one polite live region, which says
// what the desktop's announcement says.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { serverAndBrowser, openGame, snapshot, pressed, ID, expected } from './harness.mjs';

const running = serverAndBrowser();

const labels = expected.controls.filter((c) => c.kind === 'label').map((c) => c.name);
const storyPictures = Object.fromEntries(expected.timeline.filter((c) => c.picture && !c.picture.includes('|')).map((c) => [c.number, c.picture]));

// The tree's nodes that are not ignored: { role, name, live }.
async function tree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes.filter((n) => !n.ignored).map((n) => ({
    role: n.role?.value,
    name: n.name?.value ?? '',
    live: n.properties?.find((p) => p.name === 'live')?.value?.value,
  }));
}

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
  // At start: the title picture by its name, and nothing it covers.
  let nodes = await tree(page);
  const titleName = expected.text.titleName;
  assert.ok(nodes.some((n) => n.role === 'image' && n.name === titleName), JSON.stringify(nodes));
  for (const name of labels)
    assert.ok(!nodes.some((n) => n.role === 'StaticText' && n.name === expected.control[name].caption), `${name} is read under the title`);
  assert.ok(!nodes.some((n) => n.role === 'button' && n.name !== ''), 'a hidden button is read');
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
    assert.ok(!nodes.some((n) => n.role === 'image' && n.name === titleName), `${where}: the hidden title is read`);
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

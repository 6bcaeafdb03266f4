// The browser build's figures, side by side in one run in one Chromium, on
// the site as serve.py serves it on 127.0.0.1:
//   - navigation to the title painted, the game's page against a plain page
//     (plain.html) showing the same picture, labels, fonts and a button,
//     loads interleaved, each in a fresh context (an empty cache);
//   - navigation to the first click answered: the title clicked as soon as
//     it is painted, until the start screen is painted;
//   - a press to the repainted page, for a story step that only sets text,
//     one that loads a picture, and an activity (the kinds of
//     bench/click_latency.cpp, from tests/expected/timeline.rows), whole
//     games played in the page, with where a picture press spends its time;
//   - what the page transfers before the pictures of files/, gzipped.
// Prints RESULT|figure|value|target|PASS/MISS lines, as the other benchmarks
// do; exits non-zero only when the benchmark could not run or the game did
// not do a press's work.
//
//   node bench.mjs SITE [loads] [games]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { launch, expected } from '../../tests/web/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVE = path.resolve(here, '../../backends/web/serve.py');
const FRAME_MS = 1000 / 60;

const [siteArg, loadsArg, gamesArg] = process.argv.slice(2);
if (!siteArg || !fs.existsSync(path.join(siteArg, 'index.html'))) {
  console.error('usage: node bench.mjs SITE [loads] [games]   (SITE: build-web/site, from make web)');
  process.exit(2);
}
const LOADS = Number(loadsArg || 15);
const GAMES = Number(gamesArg || 30);

function fail(message) {
  console.error('web bench: ' + message);
  process.exit(1);
}

// --- statistics

const sorted = (values) => [...values].sort((a, b) => a - b);
function quantile(values, q) {
  const s = sorted(values);
  if (!s.length)
    return NaN;
  const at = Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1));
  return s[at];
}
const median = (values) => {
  const s = sorted(values);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
const fixed = (value, digits = 1) => Number(value).toFixed(digits);
function result(figure, value, target, pass) {
  console.log(`RESULT|${figure}|${value}|${target}|${pass ? 'PASS' : 'MISS'}`);
}

// --- the server: serve.py over a copy of the site with the plain page beside it

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'wenderlow-web-bench-'));
const site = path.join(root, 'site');
fs.cpSync(siteArg, site, { recursive: true });
fs.copyFileSync(path.join(here, 'plain.html'), path.join(site, 'plain.html'));

const server = spawn('/usr/bin/python3', [SERVE, '--quiet', '--port', '0', site], { stdio: ['ignore', 'pipe', 'pipe'] });
const base = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (chunk) => {
    out += chunk;
    const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
    if (m)
      resolve(m[0]);
  });
  server.on('exit', (code) => reject(new Error('serve.py ended with ' + code)));
});
let browser;
const cleanUp = async () => {
  await browser?.close().catch(() => {});
  server.kill();
  fs.rmSync(root, { recursive: true, force: true });
};

// --- what each page load records, installed before the page's own scripts

// The title is painted: the browser's element timing of the title picture
// (the same <img> source in both pages), and as a cross-check the first
// frame after the picture has loaded and decoded. The start screen is
// painted: the first frame after the game's first press has ended with the
// title gone. Times are from the navigation's start.
function recorder(clickTitle) {
  const marks = (window.__bench = { clickTitle });
  const afterFrame = (done) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done(performance.now());
    channel.port2.postMessage(0);
  });
  // Where the game's start goes: the program's compile, main() (from its
  // first control to the window shown) and the first press.
  const streaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiateStreaming = function (...args) {
    marks.compileStart = performance.now();
    return streaming.apply(this, args).then((value) => { marks.compiled = performance.now(); return value; });
  };
  let pageObject;
  Object.defineProperty(window, 'WenderlowPage', {
    configurable: true,
    get: () => pageObject,
    set(value) {
      pageObject = value;
      const { add, show } = value;
      value.add = function (...args) {
        marks.mainStart ??= performance.now();
        return add.apply(this, args);
      };
      value.show = function (...args) {
        marks.shown = performance.now();
        return show.apply(this, args);
      };
    },
  });
  // The title clicked as soon as it shows: in the first frame in which the
  // picture has arrived, on the element the player sees at that spot.
  const clickWhenShown = (image) => requestAnimationFrame(() => {
    if (!image.complete || !image.naturalWidth)
      return clickWhenShown(image);
    marks.clicked = performance.now();
    const target = document.elementFromPoint(100, 100);
    target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, detail: 1, clientX: 100, clientY: 100, view: window }));
  });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.identifier === 'title' && marks.titleElementTiming === undefined) {
        marks.titleElementTiming = entry.renderTime || entry.loadTime;
      }
    }
  }).observe({ type: 'element', buffered: true });
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.tagName === 'IMG' && /pictures\/title\.png$/.test(node.getAttribute('src') || '')) {
          node.setAttribute('elementtiming', 'title');
          if (marks.clickTitle)
            clickWhenShown(node);
        }
      }
    }
    const form = document.getElementById('form');
    if (form && !marks.watchingForm) {
      marks.watchingForm = true;
      new MutationObserver(() => {
        if (marks.startScreen !== undefined || Number(form.dataset.presses || 0) < 1)
          return;
        marks.startScreen = null;
        marks.pressEnded = performance.now();
        afterFrame((t) => { marks.startScreen = t; });
      }).observe(form, { attributes: true, attributeFilter: ['data-presses'] });
    }
  }).observe(document, { childList: true, subtree: true });
}

async function load(context, url, clickTitle) {
  const page = await context.newPage();
  await page.addInitScript(recorder, clickTitle);
  await page.goto(url, { waitUntil: 'load' });
  const ready = clickTitle
    ? '__bench.startScreen > 0 && __bench.titleElementTiming > 0'
    : '__bench.titleElementTiming > 0';
  try {
    await page.waitForFunction(ready, null, { timeout: 20000 });
  } catch (error) {
    throw new Error(`${url}: ${error.message}; recorded: ${JSON.stringify(await page.evaluate(() => window.__bench))}`);
  }
  const marks = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const resources = performance.getEntriesByType('resource').map((r) => ({
      name: r.name, start: r.startTime, responseEnd: r.responseEnd, transferSize: r.transferSize,
      encodedBodySize: r.encodedBodySize, protocol: r.nextHopProtocol,
    }));
    const form = document.getElementById('form');
    return {
      ...window.__bench, resources, navigationTransfer: navigation.transferSize,
      navigationResponseEnd: navigation.responseEnd, domContentLoaded: navigation.domContentLoadedEventEnd,
      presses: form ? Number(form.dataset.presses || 0) : 0,
    };
  });
  await page.close();
  return marks;
}

// --- presses, played in the page

// Which presses the benchmark times: the click timeline's numbers of each kind.
const TEXT = 'story step setting text', PICTURE = 'story step loading a picture', ACTIVITY = 'activity';
function kindOf(click) {
  const showsALine = ['story', 'collapse', 'end'].includes(click.kind);
  if (showsALine)
    return click.picture ? PICTURE : TEXT;
  return click.kind === 'activity' ? ACTIVITY : null;
}

// Plays one whole game in the page: click 1 on the title, then the visible
// button the web tests press (among three, the presses so far modulo 3).
// Each press is made at the start of a frame; it is timed until the frame
// that shows its changes has been produced. Around picture presses the
// page's fetch, reads of the body, hand-over of the pixels and putImageData
// are timed by wrappers of the benchmark's own.
async function playGame(page, timeline) {
  return page.evaluate(async (timeline) => {
    const form = document.getElementById('form');
    const controls = () => [...form.children].filter((e) => e.dataset.control !== undefined);
    const byId = (id) => controls().find((e) => e.dataset.control === String(id));
    const names = ['Image1', 'Day', 'Message', 'Status1', 'Status2', 'Status3', 'Status4', 'Title', 'Com1', 'Com2', 'Com3'];
    const id = (name) => names.indexOf(name);
    const presses = () => Number(form.dataset.presses || 0);

    const spans = {};
    const mark = (name, t) => { (spans[name] ||= []).push(t); };
    let fetchStart = 0, headers = 0, bodyEnd = 0, handedOver = 0, putStart = 0, putEnd = 0;
    const realFetch = window.fetch;
    window.fetch = function (...args) {
      fetchStart = performance.now();
      return realFetch.apply(this, args).then((response) => { headers = performance.now(); return response; });
    };
    const realRead = ReadableStreamDefaultReader.prototype.read;
    ReadableStreamDefaultReader.prototype.read = function () {
      return realRead.call(this).then((chunk) => { if (chunk.done) bodyEnd = performance.now(); return chunk; });
    };
    const realSetPicture = WenderlowPage.setPicture;
    WenderlowPage.setPicture = function (...args) {
      handedOver = performance.now();
      const value = realSetPicture.apply(this, args);
      mark('pixels to ImageData', performance.now() - handedOver);
      return value;
    };
    const realPut = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      putStart = performance.now();
      realPut.apply(this, args);
      putEnd = performance.now();
    };

    const afterFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    }));

    function timedPress(element) {
      return new Promise((resolve) => {
        requestAnimationFrame(() => {
          const before = presses();
          fetchStart = headers = bodyEnd = handedOver = putStart = putEnd = 0;
          const t0 = performance.now();
          // The frames after the click's own, up to the one showing the press.
          let frames = 0, counting = true;
          const count = () => {
            if (counting) {
              ++frames;
              requestAnimationFrame(count);
            }
          };
          requestAnimationFrame(count);
          const channel = new MessageChannel();
          element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, detail: 1, view: window }));
          if (presses() > before) {
            // Ended at once: its changes are in this frame.
            const ended = performance.now();
            counting = false;
            channel.port1.onmessage = () => resolve({ ms: performance.now() - t0, work: ended - t0, frames: 0 });
            channel.port2.postMessage(0);
            return;
          }
          const watch = new MutationObserver(() => {
            if (presses() <= before)
              return;
            watch.disconnect();
            const ended = performance.now();
            afterFrame().then((t1) => {
              counting = false;
              const r = { ms: t1 - t0, frames };
              if (fetchStart)
                r.parts = { 'fetch called': fetchStart - t0, 'headers': headers - t0, 'body read': bodyEnd - t0,
                  'pixels handed over': handedOver - t0, 'put': putEnd - putStart, 'press ended': ended - t0,
                  'frame produced': t1 - t0 };
              r.work = ended - t0;
              resolve(r);
            });
          });
          watch.observe(form, { attributes: true, attributeFilter: ['data-presses'] });
        });
      });
    }

    const timings = [];
    let made = 0;
    for (const click of timeline) {
      let target;
      if (click.number === 1) {
        target = byId(id('Title'));
      } else {
        const buttons = ['Com1', 'Com2', 'Com3'].map((n) => byId(id(n))).filter((b) => !b.hidden);
        if (!buttons.length)
          return { error: `click ${click.number}: no button to press` };
        target = buttons[buttons.length === 3 ? made % 3 : 0];
        ++made;
      }
      const before = presses();
      const messageBefore = byId(id('Message')).textContent;
      const timing = await timedPress(target);
      if (presses() !== before + 1)
        return { error: `click ${click.number}: the press did not end` };
      const day = byId(id('Day')).textContent;
      if (day !== click.day)
        return { error: `click ${click.number} (${click.kind}): the week reads ${day}, not ${click.day}` };
      if (['story', 'collapse'].includes(click.kind) && byId(id('Message')).textContent === messageBefore)
        return { error: `click ${click.number} (${click.kind}): the message did not change` };
      if (document.documentElement.dataset.box === 'open')
        return { error: `click ${click.number}: the game showed an error box` };
      timings.push({ number: click.number, ...timing });
      await afterFrame();
    }
    return { timings, spans };
  }, timeline);
}

// --- transfer

// What the page fetched until its start screen was painted, none of files/:
// the navigation and each resource, with each file's bytes gzipped here
// (level 9) and the bytes the server put on the wire.
function transfer(marks) {
  // A file fetched twice (the title, by the <img> and by page.js) counts once.
  const files = [{ name: 'index.html', wire: marks.navigationTransfer }];
  for (const r of marks.resources) {
    const local = new URL(r.name).pathname.replace(/^\//, '');
    const known = files.find((f) => f.name === local);
    if (known)
      known.wire += r.transferSize;
    else
      files.push({ name: local, wire: r.transferSize });
  }
  let gzipped = 0, raw = 0, wire = 0;
  const lines = [];
  for (const f of files) {
    if (f.name.startsWith('files/'))
      continue;
    const bytes = fs.readFileSync(path.join(site, f.name));
    const g = zlib.gzipSync(bytes, { level: 9 }).length;
    gzipped += g;
    raw += bytes.length;
    wire += f.wire;
    lines.push(`  ${f.name.padEnd(40)} ${String(bytes.length).padStart(8)} bytes, ${String(g).padStart(8)} gzipped, ${String(f.wire).padStart(8)} on the wire`);
  }
  return { gzipped, raw, wire, lines, picturesBefore: files.filter((f) => f.name.startsWith('files/')).length };
}

// --- the run

// The machine's load, at the start and at the end: the figures are from a
// shared machine.
const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
console.log(`Load average at the start: ${loadAverage()} (${os.cpus().length} CPUs)`);
try {
  ({ browser } = { browser: (await launch()).browser });
  const viewport = { width: 800, height: 600 };
  const game = base + 'index.html', plain = base + 'plain.html';
  const startup = { game: [], plain: [], click: [], gameTitleArrived: [], plainTitleArrived: [] };
  let lastGame = null;
  const breakdown = { html: [], titlePng: [], wasm: [], domContentLoaded: [], compiled: [], mainStart: [], shown: [],
    clicked: [], pressEnded: [] };
  // One unmeasured load of each, then the loads in turns, the order
  // alternating so that neither always goes first.
  for (let i = -1; i < LOADS; ++i) {
    const order = i % 2 ? ['game', 'plain'] : ['plain', 'game'];
    for (const which of order) {
      const context = await browser.newContext({ viewport });
      const marks = await load(context, which === 'game' ? game : plain, which === 'game');
      await context.close();
      if (which === 'game' && marks.presses !== 1)
        fail(`the title click made as the title showed gave ${marks.presses} presses`);
      if (i < 0)
        continue;
      startup[which].push(marks.titleElementTiming);
      startup[which + 'TitleArrived'].push(marks.resources.find((r) => r.name.endsWith('pictures/title.png'))?.responseEnd);
      if (which === 'game') {
        startup.click.push(marks.startScreen);
        lastGame = marks;
        const end = (suffix) => marks.resources.find((r) => r.name.endsWith(suffix))?.responseEnd;
        breakdown.html.push(marks.navigationResponseEnd);
        breakdown.titlePng.push(end('pictures/title.png'));
        breakdown.wasm.push(end('.wasm'));
        breakdown.domContentLoaded.push(marks.domContentLoaded);
        for (const name of ['compiled', 'mainStart', 'shown', 'clicked', 'pressEnded'])
          breakdown[name].push(marks[name]);
      }
    }
  }
  const g = median(startup.game), p = median(startup.plain);
  console.log(`Start-up, ${LOADS} loads of each in turns, navigation to the title painted (element timing), median:`);
  console.log(`  game ${fixed(g)} ms, plain page ${fixed(p)} ms (all: game ${startup.game.map((v) => fixed(v, 0)).join(' ')}; plain ${startup.plain.map((v) => fixed(v, 0)).join(' ')})`);
  console.log(`  title.png received: game ${fixed(median(startup.gameTitleArrived))} ms, plain page ${fixed(median(startup.plainTitleArrived))} ms`);
  console.log(`  the game's page, median: HTML received ${fixed(median(breakdown.html))} ms, title.png ${fixed(median(breakdown.titlePng))} ms, `
    + `wasm received ${fixed(median(breakdown.wasm))} ms, DOMContentLoaded ${fixed(median(breakdown.domContentLoaded))} ms, `
    + `wasm compiled ${fixed(median(breakdown.compiled))} ms, main() from ${fixed(median(breakdown.mainStart))} to ${fixed(median(breakdown.shown))} ms, `
    + `title clicked ${fixed(median(breakdown.clicked))} ms, first press ended ${fixed(median(breakdown.pressEnded))} ms`);
  console.log(`  protocols: ${[...new Set(lastGame.resources.map((r) => r.protocol))].join(', ')}`);
  result('web start-up, game / plain page (title painted)', fixed(g / p, 3), '<= 1.000', g / p <= 1.0);
  const c = median(startup.click);
  console.log(`Navigation to the first click answered (the title clicked as it showed), median ${fixed(c)} ms`);
  result('web navigation to the first click answered', fixed(c) + ' ms', '-', true);

  const t = transfer(lastGame);
  console.log('Transferred until the start screen, files/ excepted:');
  for (const line of t.lines)
    console.log(line);
  console.log(`  ${t.raw} bytes, ${t.gzipped} gzipped, ${t.wire} on the wire (headers included); pictures of files/ among them: ${t.picturesBefore}`);
  result('web transfer before the pictures, gzipped', fixed(t.gzipped / 1000) + ' KB', '<= 250 KB', t.gzipped <= 250000);

  // Presses: whole games, each in a fresh context (one visit, one play).
  const times = { [TEXT]: [], [PICTURE]: [], [ACTIVITY]: [] };
  const work = { [TEXT]: [], [PICTURE]: [], [ACTIVITY]: [] };
  const frames = { [TEXT]: [], [PICTURE]: [], [ACTIVITY]: [] };
  const parts = { [PICTURE]: {}, [ACTIVITY]: {} };
  const timeline = expected.timeline;
  for (let n = 0; n < GAMES + 1; ++n) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    await page.goto(game);
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
    const played = await playGame(page, timeline);
    await context.close();
    if (played.error)
      fail(played.error);
    if (n === 0)
      continue;
    for (const timing of played.timings) {
      const kind = kindOf(timeline[timing.number - 1]);
      if (!kind)
        continue;
      times[kind].push(timing.ms);
      work[kind].push(timing.work);
      frames[kind].push(timing.frames);
      if (timing.parts && parts[kind])
        for (const [name, value] of Object.entries(timing.parts))
          (parts[kind][name] ||= []).push(value);
    }
  }
  // A press that waits for the network cannot be shown by the frame of its
  // click: within one frame, it is shown by the next, its work done within
  // a frame's time (16.7 ms at 60 Hz) from a click at a frame's start.
  console.log(`Press to the repainted page, ${GAMES} games (each press made at a frame's start, timed until the frame showing it is produced):`);
  for (const kind of [TEXT, PICTURE, ACTIVITY]) {
    const m = median(times[kind]), p99 = quantile(times[kind], 0.99);
    const wm = median(work[kind]), wp99 = quantile(work[kind], 0.99);
    const late = frames[kind].filter((f) => f > 1).length;
    console.log(`  ${kind}: ${times[kind].length} presses; to the repainted page median ${fixed(m, 2)} ms, p99 ${fixed(p99, 2)} ms; `
      + `to the press's end median ${fixed(wm, 2)} ms, p99 ${fixed(wp99, 2)} ms; frames after the click's: median ${median(frames[kind])}, `
      + `p99 ${quantile(frames[kind], 0.99)}, more than one in ${late}`);
    if (parts[kind])
      console.log('    median times from the click: ' + Object.entries(parts[kind]).map(([k, v]) => `${k} ${fixed(median(v), 2)}`).join(', ') + ' ms');
    result(`web press to repainted, ${kind}, median / p99`, `${fixed(m, 2)} / ${fixed(p99, 2)} ms`, '-', true);
  }
  const wm = median(work[PICTURE]), wp99 = quantile(work[PICTURE], 0.99);
  result('web picture press, click to its changes made, median / p99', `${fixed(wm, 2)} / ${fixed(wp99, 2)} ms`,
    `<= ${fixed(FRAME_MS)} ms`, wm <= FRAME_MS);
} catch (error) {
  await cleanUp();
  fail(error.stack || String(error));
}
console.log(`Load average at the end: ${loadAverage()}`);
await cleanUp();

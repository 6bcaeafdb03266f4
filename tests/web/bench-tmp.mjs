import http from 'node:http'; import fs from 'node:fs'; import path from 'node:path';
import { startServer, launch } from './harness.mjs';
const server = await startServer();
const plain = http.createServer((q, r) => { const f = path.join('/tmp/plainpage', new URL(q.url,'http://x').pathname); if (!fs.existsSync(f) || fs.statSync(f).isDirectory()) { r.writeHead(200,{'Content-Type':'text/html'}); return fs.createReadStream('/tmp/plainpage/index.html').pipe(r);} r.writeHead(200, {'Content-Type': f.endsWith('.png')?'image/png':f.endsWith('.woff2')?'font/woff2':'text/html'}); fs.createReadStream(f).pipe(r); });
await new Promise((res) => plain.listen(0, '127.0.0.1', res));
const b = await launch();
const median = (a) => { const s=[...a].sort((x,y)=>x-y); return s[Math.floor(s.length/2)]; };
const pct = (a,p) => { const s=[...a].sort((x,y)=>x-y); return s[Math.min(s.length-1, Math.floor(s.length*p))]; };
const game = [], plainT = [], firstClick = [];
for (let i = 0; i < 12; ++i) {
  for (const which of ['game', 'plain']) {
    const page = await b.context.newPage();
    const url = which === 'game' ? server.url() : `http://127.0.0.1:${plain.address().port}/index.html`;
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
    const t = await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => res(performance.now()))));
    (which === 'game' ? game : plainT).push(t);
    if (which === 'game') {
      const t0 = await page.evaluate(() => performance.now());
      await page.mouse.click(100,100);
      await page.waitForFunction(() => document.getElementById('form').dataset.presses === '1');
      const t1 = await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => res(performance.now()))));
      firstClick.push(t1);
    }
    await page.close();
  }
}
console.log('title painted: game median', median(game).toFixed(1), 'ms; plain page median', median(plainT).toFixed(1), 'ms; ratio', (median(game)/median(plainT)).toFixed(2));
console.log('first click answered (navigation to repaint, incl. driver latency):', median(firstClick).toFixed(1));
// press to repaint, in-page timing
const page = await b.context.newPage(); await page.goto(server.url());
await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
const timePress = async (sel) => page.evaluate((sel) => new Promise((res) => {
  const before = Number(document.getElementById('form').dataset.presses || 0);
  const t0 = performance.now();
  const obs = new MutationObserver(() => { if (Number(document.getElementById('form').dataset.presses) > before) { obs.disconnect(); requestAnimationFrame(() => res(performance.now() - t0)); } });
  obs.observe(document.getElementById('form'), { attributes: true });
  document.querySelector(sel).click();
}), sel);
await page.mouse.click(100,100); await page.waitForFunction(() => document.getElementById('form').dataset.presses === '1');
const text = [], pic = [];
for (let n = 2; n <= 92; ++n) {
  const vis = await page.evaluate(() => [...document.querySelectorAll('#form > button')].filter((b) => !b.hidden).map((b) => b.dataset.control));
  if (!vis.length) break;
  const msgBefore = await page.evaluate(() => document.querySelector('[data-control="0"] canvas').width + ':' + document.querySelector('[data-control="0"]').getAttribute('aria-label'));
  const dt = await timePress(`[data-control="${vis[n % vis.length]}"]`);
  const msgAfter = await page.evaluate(() => document.querySelector('[data-control="0"] canvas').width + ':' + document.querySelector('[data-control="0"]').getAttribute('aria-label'));
  (vis.length === 3 && msgAfter !== msgBefore ? pic : msgAfter !== msgBefore ? pic : text).push(dt);
}
console.log('press to repaint: text presses', text.length, 'median', median(text).toFixed(1), 'p99', pct(text,0.99).toFixed(1), '; picture presses', pic.length, 'median', median(pic).toFixed(1), 'p99', pct(pic,0.99).toFixed(1));
await b.close(); await server.close(); plain.close();

// The shared expectations in Chromium, under the real page (page/page.js),
// which loads this program as it loads the game's. Loaded before the
// program (--pre-js), after page.js has made WenderlowPage:
//   - WenderlowTestPage, for the driver (WebDriver.cpp): the error box, the
//     live region and the end of the run, read from the page's own elements;
//   - before each fetch of a picture, the file at that path in the program's
//     working folder (a play folder, in the program's memory) is handed to
//     the runner (tests/web/game_expectations.mjs) at __mirror/<path>, which
//     puts it where the site's server serves that path: a file's bytes, a
//     folder, or nothing (unless the server has just that there already);
//   - the program's output goes to the console, where the runner reads it.
'use strict';

Module.print = (text) => console.log(text);
// The runner's doctest options, if it gave any (page.js gives none).
Module.arguments = ['--no-colors=true', ...(window.wenderlowExpectationsOptions || [])];

var WenderlowTestPage = (function () {
  const root = document.documentElement;
  const element = (id) => document.getElementById(id);

  // What the server has at each path, as handed over: its kind, size and a
  // checksum of its bytes.
  const served = new Map();

  function checksum(bytes) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < bytes.length; ++i)
      hash = Math.imul(hash ^ bytes[i], 0x01000193);
    return hash >>> 0;
  }

  async function handOver(path) {
    const file = FS.cwd().replace(/\/$/, '') + '/' + path;
    let kind = 'none';
    let body;
    try {
      const stat = FS.stat(file);
      if (FS.isDir(stat.mode)) {
        kind = 'folder';
      } else if (FS.isFile(stat.mode)) {
        kind = 'file';
        body = FS.readFile(file);
      }
    } catch (error) {
      // Nothing there.
    }
    const held = kind + ' ' + (body ? body.length + ' ' + checksum(body) : '');
    if (served.get(path) === held)
      return;
    served.delete(path);
    const response = await fetch('__mirror/' + path, { method: 'PUT', headers: { 'x-kind': kind }, body });
    if (!response.ok)
      throw new Error('the runner did not take ' + path + ': HTTP ' + response.status);
    served.set(path, held);
  }

  const fetchPicture = WenderlowPage.fetchPicture;
  WenderlowPage.fetchPicture = async (path, ...out) => {
    await handOver(path);
    return fetchPicture(path, ...out);
  };

  return {
    boxOpen() { return root.dataset.box === 'open'; },
    boxPart(part) { return part === 0 ? element('error-title').textContent : element('error-message').dataset.message; },
    // The box's OK, pressed as the player presses it; its close event has
    // told the program by the time this ends.
    async pressOk() {
      const box = element('error-box');
      const closed = new Promise((resolve) => box.addEventListener('close', resolve, { once: true }));
      element('error-ok').click();
      await closed;
    },
    // The page sets the live region's words in the next frame.
    settled() { return new Promise((resolve) => requestAnimationFrame(() => resolve())); },
    liveRegion() { return element('announcer').textContent; },
    finish(failed) { root.dataset.expectations = String(failed); },
  };
})();

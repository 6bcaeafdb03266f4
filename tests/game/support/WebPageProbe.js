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
//   - a key or a screen reader's action is given to the page as an event
//     after the driver has made the page's call into the program itself
//     (WebDriver.cpp says why): the calls the page's listeners make then are
//     kept from the program, compared with the driver's and answered as the
//     program answered it;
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

  // The keys of Driver.h's PlayerKey as the browser gives them: Enter, Space
  // and the keypad's Enter.
  const KEYS = [
    { key: 'Enter', code: 'Enter', location: KeyboardEvent.DOM_KEY_LOCATION_STANDARD },
    { key: ' ', code: 'Space', location: KeyboardEvent.DOM_KEY_LOCATION_STANDARD },
    { key: 'Enter', code: 'NumpadEnter', location: KeyboardEvent.DOM_KEY_LOCATION_NUMPAD },
  ];
  let deviation = '';

  // Runs give with the page's calls of the program's function name held
  // back and answered with answer; returns what give returned and the
  // arguments of those calls.
  function heldBack(name, answer, give) {
    const calls = [];
    const ccall = Module.ccall;
    Module.ccall = (ident, returnType, argTypes, args, options) => {
      if (ident !== name)
        return ccall(ident, returnType, argTypes, args, options);
      calls.push(args);
      // As the program tells the page before it returns.
      if (name === 'wenderlow_key')
        WenderlowPage.keyAnswered(answer);
      return Promise.resolve(answer);
    };
    try {
      return [give(), calls];
    } finally {
      Module.ccall = ccall;
    }
  }

  function compared(calls, wanted) {
    return JSON.stringify(calls) === JSON.stringify([wanted]) ? ''
      : 'asked the program for ' + JSON.stringify(calls) + ', not for ' + JSON.stringify([wanted]);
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
    // The key's down or up at the focused element, as the keyboard gives
    // it; the page is to hand it over with its repeat flag, and keep the
    // browser from it when the program took it (answer not 0).
    key(which, down, repeat, answer) {
      const event = new KeyboardEvent(down ? 'keydown' : 'keyup', Object.assign(
        { repeat, bubbles: true, cancelable: true, composed: true, view: window }, KEYS[which]));
      const target = document.activeElement || document.body;
      const [leftToBrowser, calls] = heldBack('wenderlow_key', answer, () => target.dispatchEvent(event));
      deviation = compared(calls, [down ? 1 : 0, which === 1 ? 1 : 0, repeat ? 1 : 0]);
      if (!deviation && leftToBrowser !== (answer === 0))
        deviation = answer === 0 ? 'kept the browser from a key that the program left to it'
          : 'left the browser a key that the program took';
      return deviation;
    },
    // What Chromium gives the control's element for an accessibility action.
    action(id) {
      const target = element('form').querySelector(`:scope > [data-control="${id}"]`);
      const [, calls] = heldBack('wenderlow_press', undefined, () => target.click());
      deviation = compared(calls, [id]);
      return deviation;
    },
    deviation() { return deviation; },
    focusedControl() {
      const active = document.activeElement;
      if (!active || active.parentElement !== element('form') || active.dataset.control === undefined)
        return -1;
      return Number(active.dataset.control);
    },
  };
})();

// The page that the web backend calls (WenderlowPage, as backends/web/page/
// page.js gives it in a browser), played under Node for the shared
// expectations (WebDriver.cpp). Its functions that only draw keep what they are
// given; the live region and the error box keep what a screen reader and the
// player would find there; and a picture is fetched from the working folder
// as the site's server (backends/web/serve.py, Python's http.server) sends
// it and page.js reads it, with the same Outcomes:
//   - a regular file: its bytes, read up to the 32 MiB bound (tooLarge past it);
//   - a folder: the server redirects to its address with a slash and sends
//     a page of HTML listing it (or its index.html);
//   - nothing there, or a file the server cannot open: HTTP 404.
// Loaded before the program (--pre-js); WENDERLOW_STANDIN_ART_DIR, where the
// pictures built into the desktop program are, comes from the build.
'use strict';

var WenderlowPage = (function () {
  const fs = require('fs');
  const nodePath = require('path');
  const { pathToFileURL } = require('url');

  // As page.js and NetworkReasons.h have them.
  const MAX_PICTURE_BYTES = 32 * 1024 * 1024;
  const Outcome = { fetched: 0, httpStatus: 1, unreachable: 2, noAnswer: 3, unfinished: 4, broken: 5, tooLarge: 6 };

  const controls = [];
  // The control with the focus, as the page's element would have it: a
  // control that is hidden has none.
  let focused = -1;
  let liveRegion = '';
  let box = null;
  let shown = false;

  // The site is the working folder: the page's address is its own.
  const siteAddress = () => pathToFileURL(process.cwd() + nodePath.sep).href;

  function listing(urlPath) {
    const names = fs.readdirSync(urlPath.file).sort();
    const title = 'Directory listing for ' + urlPath.shown;
    return '<!DOCTYPE HTML>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>' + title
      + '</title>\n</head>\n<body>\n<h1>' + title + '</h1>\n<hr>\n<ul>\n'
      + names.map((name) => '<li><a href="' + encodeURIComponent(name) + '">' + name + '</a></li>\n').join('')
      + '</ul>\n<hr>\n</body>\n</html>\n';
  }

  // What the server sends for the path: { status } or { file } or { body }.
  async function serve(path) {
    const file = nodePath.resolve(process.cwd(), path);
    let stat;
    try {
      stat = await fs.promises.stat(file);
    } catch (error) {
      return { status: 404 };
    }
    if (stat.isDirectory()) {
      for (const index of ['index.html', 'index.htm']) {
        const page = nodePath.join(file, index);
        if (fs.existsSync(page) && fs.statSync(page).isFile())
          return { file: page };
      }
      try {
        return { body: Buffer.from(listing({ file, shown: '/' + path.replace(/\/*$/, '/') }), 'utf8') };
      } catch (error) {
        return { status: 404 };
      }
    }
    if (!stat.isFile())
      return { status: 404 };
    return { file };
  }

  // The body, as page.js reads it from the stream: up to the bound.
  async function bodyOf(sent) {
    if (sent.body)
      return sent.body.length > MAX_PICTURE_BYTES ? null : sent.body;
    let handle;
    try {
      handle = await fs.promises.open(sent.file, 'r');
    } catch (error) {
      return undefined;
    }
    try {
      const chunks = [];
      let total = 0;
      for (;;) {
        const chunk = Buffer.alloc(1024 * 1024);
        const { bytesRead } = await handle.read(chunk, 0, chunk.length, null);
        if (bytesRead === 0)
          break;
        total += bytesRead;
        if (total > MAX_PICTURE_BYTES)
          return null;
        chunks.push(chunk.subarray(0, bytesRead));
      }
      return Buffer.concat(chunks, total);
    } finally {
      await handle.close();
    }
  }

  async function fetchPicture(path, dataOut, sizeOut, statusOut) {
    const sent = await serve(path);
    if (sent.status) {
      HEAP32[statusOut >> 2] = sent.status;
      return Outcome.httpStatus;
    }
    const body = await bodyOf(sent);
    if (body === undefined) {
      // The server found the file but could not open it.
      HEAP32[statusOut >> 2] = 404;
      return Outcome.httpStatus;
    }
    if (body === null)
      return Outcome.tooLarge;
    const pointer = _malloc(Math.max(body.length, 1));
    if (!pointer)
      return Outcome.broken;
    HEAPU8.set(body, pointer);
    HEAP32[dataOut >> 2] = pointer;
    HEAP32[sizeOut >> 2] = body.length;
    return Outcome.fetched;
  }

  function embeddedFile(name) {
    return nodePath.join(WENDERLOW_STANDIN_ART_DIR, name + '.png');
  }

  // A text's box, for a label that sizes itself: no position the
  // expectations check depends on it. Each character as wide as it is high.
  function measure(text, pixelHeight) {
    const lines = text.split('\r\n');
    const width = Math.max(...lines.map((line) => Array.from(line).length * pixelHeight));
    return [width, lines.length * Math.ceil(pixelHeight * 1.25)];
  }

  return {
    add(id, kind) { controls[id] = { kind, visible: true, rect: [0, 0, 0, 0], text: '' }; },
    setVisible(id, visible) { controls[id].visible = visible; },
    setGeometry(id, left, top, width, height) { controls[id].rect = [left, top, width, height]; },
    setLabelText(id, text) { controls[id].text = text; },
    setButtonText(id, text) { controls[id].text = text; },
    setFont() {},
    setPicture(id, pointer, width, height, description) { controls[id].description = description; },
    setName(id, name, description) { controls[id].name = name; controls[id].hint = description; },
    setPressable(id) { controls[id].pressable = true; },
    focused() { return focused >= 0 && controls[focused] && controls[focused].visible ? focused : -1; },
    focus(id) { focused = id; },
    setHeldDown(id, down) { controls[id].held = down; },
    keyAnswered() {},
    forget() { controls.length = 0; focused = -1; },
    setWindow() {},
    setIcon() {},
    measure,
    show() { shown = true; },
    announce(text) { liveRegion = text; },
    showErrorBox(title, message) { box = { title, message }; },
    // A desktop-sized page, and the box's line height in page.css.
    boxRoom() { return [1920, 1080, 20]; },
    boxTextWidth(text) { return Array.from(text).length * 7; },
    // The program's file name up to its first dot, as page.js takes it.
    programTitle() { return nodePath.basename(process.argv[1]).split('.')[0]; },
    fullAddress(path) { return new URL(path, siteAddress()).href; },
    fetchPicture,
    embeddedLength(name) {
      return fs.existsSync(embeddedFile(name)) ? fs.statSync(embeddedFile(name)).size : 0;
    },
    embeddedBytes(name, pointer) { HEAPU8.set(fs.readFileSync(embeddedFile(name)), pointer); },

    // For the driver (WenderlowTestPage): what the player and a screen
    // reader find. Nothing here waits for a frame to show.
    testPage: {
      boxOpen() { return box !== null; },
      boxPart(part) { return part === 0 ? box.title : box.message; },
      // OK closes the box; the page's close tells the program.
      async pressOk() {
        box = null;
        Module._wenderlow_error_box_closed();
      },
      async settled() {},
      liveRegion() { return liveRegion; },
      // The page's listeners are page.js's, which is not here: the driver's
      // call into the program is all that the page would make.
      key() { return ''; },
      action() { return ''; },
      deviation() { return ''; },
      focusedControl() { return WenderlowPage.focused(); },
      // Node ends with the code once nothing is left to run.
      finish(failed) { process.exitCode = failed ? 1 : 0; },
    },
  };
})();
var WenderlowTestPage = WenderlowPage.testPage;

// The page side of the browser build: the form's box and its controls as
// elements, the player's input, the error box, the screen reader's live
// region and the fetching of pictures. The program (Wenderlow.js and
// Wenderlow.wasm) calls WenderlowPage; the page calls the program's
// wenderlow_* functions.
'use strict';

(function () {
  const PROGRAM = 'Wenderlow.js';
  // What the desktop builds into the program, fetched before main().
  const EMBEDDED = ['title', 'start', 'icon'];
  const FONTS = [
    ['fonts/WenderlowGothic-Regular.woff2', '400'],
    ['fonts/WenderlowGothic-Bold.woff2', '700'],
  ];
  // One picture's fetch, answer and body together (NetworkReasons.h).
  const FETCH_BOUND_MS = 5000;
  const MAX_PICTURE_BYTES = 32 * 1024 * 1024;
  const Outcome = { fetched: 0, httpStatus: 1, unreachable: 2, noAnswer: 3, unfinished: 4, broken: 5, tooLarge: 6 };
  const Kind = { image: 0, label: 1, button: 2 };
  // The keys that press the focused control, as the program numbers them
  // (wenderlow_key): Enter, the keypad's too, and Space.
  const KEYS = { 'Enter': 0, ' ': 1 };
  // What the program did with a key (wenderlow_key).
  const KeyAnswer = { left: 0, taken: 1, pressed: 2 };

  const form = document.getElementById('form');
  const stage = document.getElementById('stage');
  const earlyTitle = document.getElementById('early-title');
  const announcer = document.getElementById('announcer');
  const box = document.getElementById('error-box');
  const boxTitle = document.getElementById('error-title');
  const boxMessage = document.getElementById('error-message');
  const boxOk = document.getElementById('error-ok');

  // The controls in creation order: { kind, element, canvas, pixels, rect, visible }.
  const controls = [];
  let clientWidth = 560;
  let clientHeight = 380;
  let started = false;
  // A press is running (it may wait for a picture): no other press starts,
  // and what it changes waits in pending until it has ended, as a desktop
  // window shows only a handler's final state.
  let pressing = false;
  let pending = [];
  let readingDue = false;
  let boxUp = false;
  let focusBeforeBox = null;
  let presses = 0;
  // The title's control, which a press on the title shown before the
  // program was ready (early-title.js keeps it) then presses.
  let titleId = null;
  // The keys' downs and ups that came while a press ran, handed over once
  // it has ended, and the program's answer to the key being handed over.
  let keysWaiting = [];
  let keyAnswer = null;
  // The element whose press of the mouse the program's rules took, until
  // its click.
  let mouseTaken = null;
  let mouseDowns = 0;

  function later(change) {
    if (pressing) {
      pending.push(change);
      return;
    }
    change();
    if (!readingDue) {
      readingDue = true;
      queueMicrotask(() => { readingDue = false; updateReading(); });
    }
  }

  function flush() {
    const changes = pending;
    pending = [];
    for (const change of changes)
      change();
    updateReading();
  }

  const measurer = document.createElement('canvas').getContext('2d');
  const boxMeasurer = document.createElement('canvas').getContext('2d');

  function cssFont(pixelHeight, bold) {
    return (bold ? 'bold ' : '') + pixelHeight + 'px Tahoma, "Wenderlow Gothic"';
  }

  function lineHeight(pixelHeight, bold) {
    measurer.font = cssFont(pixelHeight, bold);
    const metrics = measurer.measureText('Mあ');
    return Math.ceil(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent);
  }

  function linesOf(text) {
    return text.split('\r\n');
  }

  // Whether a visible picture made after the control lies over all of it,
  // within the window: such a control is out of the reading.
  function covered(index) {
    const clip = (r) => {
      const left = Math.max(0, r.left), top = Math.max(0, r.top);
      const right = Math.min(clientWidth, r.left + r.width), bottom = Math.min(clientHeight, r.top + r.height);
      return { left, top, right: Math.max(left, right), bottom: Math.max(top, bottom) };
    };
    const area = clip(controls[index].rect);
    for (let i = index + 1; i < controls.length; ++i) {
      const above = controls[i];
      if (above.kind !== Kind.image || !above.visible)
        continue;
      const r = clip(above.rect);
      if (r.left <= area.left && r.top <= area.top && r.right >= area.right && r.bottom >= area.bottom)
        return true;
    }
    return false;
  }

  function updateReading() {
    controls.forEach((control, index) => {
      const hide = control.visible && covered(index);
      if (hide)
        control.element.setAttribute('aria-hidden', 'true');
      else
        control.element.removeAttribute('aria-hidden');
    });
  }

  // A copy of the program's pixels, made at once since the program frees
  // them, into store (a block of the same size, kept from the last picture
  // of the control) or into a new block: writing to fresh memory costs
  // far more than the copy. One block copy, from bytes to bytes: a copy
  // into a Uint8ClampedArray from a Uint8Array would go byte by byte.
  function rgbaImage(pointer, width, height, store) {
    const length = width * height * 4;
    let bytes = store && store.bytes;
    if (!bytes || bytes.length !== length) {
      bytes = new Uint8ClampedArray(length);
      if (store)
        store.bytes = bytes;
    }
    new Uint8Array(bytes.buffer).set(HEAPU8.subarray(pointer, pointer + length));
    return new ImageData(bytes, width, height);
  }

  // --- what the program calls

  const page = {
    add(id, kind) {
      let element;
      const control = { kind, element: null, canvas: null, pixels: {}, rect: { left: 0, top: 0, width: 0, height: 0 }, visible: true };
      if (kind === Kind.image) {
        element = document.createElement('div');
        element.className = 'picture';
        element.setAttribute('role', 'img');
        control.canvas = document.createElement('canvas');
        control.canvas.width = 0;
        control.canvas.height = 0;
        element.appendChild(control.canvas);
        element.addEventListener('mousedown', (event) => mouseDown(event, id, element));
        element.addEventListener('click', (event) => {
          // A click that no mouse made (a screen reader's) is a press; the
          // mouse's is what the program's rules make of its press and
          // release here (core/Mouse.h).
          if (event.detail === 0)
            press(id);
          else if (mouseTaken === element)
            press(id, 'wenderlow_mouse_up');
          mouseTaken = null;
        });
      } else if (kind === Kind.label) {
        element = document.createElement('div');
        element.className = 'label';
      } else {
        element = document.createElement('button');
        element.type = 'button';
        element.className = 'button';
        element.addEventListener('mousedown', (event) => mouseDown(event, id, element));
        element.addEventListener('click', (event) => {
          // The button clicks as the browser's do; the program's rules say
          // whether a press of the mouse was the button's to take (not the
          // second of a double click that began on the title).
          if (event.detail === 0 || mouseTaken === element)
            press(id);
          mouseTaken = null;
        });
      }
      element.dataset.control = String(id);
      element.style.zIndex = String(id + 1);
      control.element = element;
      controls[id] = control;
      form.appendChild(element);
    },
    setVisible(id, visible) {
      later(() => {
        const control = controls[id];
        control.visible = visible;
        control.element.hidden = !visible;
      });
    },
    setGeometry(id, left, top, width, height) {
      later(() => {
        const control = controls[id];
        control.rect = { left, top, width, height };
        const style = control.element.style;
        style.left = left + 'px';
        style.top = top + 'px';
        style.width = width + 'px';
        style.height = height + 'px';
      });
    },
    setLabelText(id, text) {
      later(() => { controls[id].element.textContent = linesOf(text).join('\n'); });
    },
    setButtonText(id, text) {
      later(() => { controls[id].element.textContent = text; });
    },
    setFont(id, pixelHeight, bold) {
      const height = lineHeight(pixelHeight, bold);
      later(() => {
        const style = controls[id].element.style;
        style.font = cssFont(pixelHeight, bold);
        style.lineHeight = height + 'px';
      });
    },
    setPicture(id, pointer, width, height, description) {
      // A second picture of the control within one press writes over the
      // first one's block: both draws then show the second, which is what
      // the press ends with.
      const image = width > 0 && height > 0 ? rgbaImage(pointer, width, height, controls[id].pixels) : null;
      later(() => {
        const control = controls[id];
        // The canvas keeps its memory when its size stays: putImageData
        // writes every pixel.
        if (control.canvas.width !== width)
          control.canvas.width = width;
        if (control.canvas.height !== height)
          control.canvas.height = height;
        if (image)
          control.canvas.getContext('2d').putImageData(image, 0, 0);
        control.description = description;
        nameImage(control);
      });
    },
    setName(id, name, description) {
      later(() => {
        const control = controls[id];
        control.name = name;
        control.hint = description;
        nameImage(control);
      });
    },
    // The picture answers presses: a button to the keyboard and to
    // assistive technology, whose action on it is a click. The one such
    // picture is the title.
    setPressable(id) {
      titleId = id;
      later(() => {
        const element = controls[id].element;
        element.setAttribute('role', 'button');
        element.tabIndex = 0;
      });
    },
    // The control whose element has the focus, or -1.
    focused() {
      const active = document.activeElement;
      return controls.findIndex((control) => control.element === active);
    },
    focus(id) {
      later(() => {
        controls[id].element.focus({ preventScroll: true });
        // The early title goes once the program's has taken the focus from
        // it: the focus moves straight from one to the other, and a screen
        // reader that is still reading the page as it loaded hears the
        // title's name and how to start, not a focus lost to the page.
        removeEarlyTitle();
      });
    },
    // Pushed in while Space holds it, as :active draws it under the mouse.
    setHeldDown(id, down) {
      later(() => controls[id].element.classList.toggle('held', down));
    },
    keyAnswered(answer) {
      keyAnswer = answer;
    },
    // The window has gone: its elements with it.
    forget() {
      for (const control of controls)
        control.element.remove();
      controls.length = 0;
      titleId = null;
    },
    setWindow(caption, face, text, pixelHeight, bold) {
      later(() => {
        document.title = caption;
        form.setAttribute('aria-label', caption);
        form.style.backgroundColor = 'rgb(' + face.join(',') + ')';
        form.style.color = 'rgb(' + text.join(',') + ')';
        form.style.font = cssFont(pixelHeight, bold);
      });
    },
    setIcon(pointer, width, height) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').putImageData(rgbaImage(pointer, width, height), 0, 0);
      const link = document.createElement('link');
      link.rel = 'icon';
      link.type = 'image/png';
      link.href = canvas.toDataURL('image/png');
      document.head.appendChild(link);
    },
    // The box the text needs: its widest line by its lines' height.
    measure(text, pixelHeight, bold) {
      measurer.font = cssFont(pixelHeight, bold);
      const lines = linesOf(text);
      let width = 0;
      for (const line of lines)
        width = Math.max(width, measurer.measureText(line).width);
      return [Math.ceil(width), lines.length * lineHeight(pixelHeight, bold)];
    },
    show() {
      later(() => {
        form.hidden = false;
        document.documentElement.dataset.state = 'playing';
      });
    },
    announce(text) {
      later(() => {
        // Emptied first, so that the same words twice are heard twice.
        announcer.textContent = '';
        requestAnimationFrame(() => {
          announcer.textContent = text;
          announcer.dataset.said = String(presses);
        });
      });
    },
    showErrorBox(title, message, lines, textWidth) {
      later(() => openBox(title, message, lines, textWidth));
    },
    // The page's width and height, and the height of a line of the box's text.
    boxRoom() {
      const style = getComputedStyle(boxMessage);
      return [document.documentElement.clientWidth || innerWidth, document.documentElement.clientHeight || innerHeight,
        Math.ceil(parseFloat(style.lineHeight))];
    },
    boxTextWidth(text) {
      boxMeasurer.font = getComputedStyle(boxMessage).font;
      return Math.ceil(boxMeasurer.measureText(text).width);
    },
    programTitle() {
      const name = PROGRAM.split('/').pop();
      return name.split('.')[0];
    },
    // The file's full address, below the page's own; the page's query and
    // fragment play no part.
    fullAddress(path) {
      const url = new URL(path, document.baseURI);
      url.search = '';
      url.hash = '';
      return url.href;
    },
    fetchPicture,
    embeddedLength(name) {
      return embedded.has(name) ? embedded.get(name).length : 0;
    },
    embeddedBytes(name, pointer) {
      HEAPU8.set(embedded.get(name), pointer);
    },
  };
  const embedded = new Map();
  window.WenderlowPage = page;

  function removeEarlyTitle() {
    if (earlyTitle.isConnected)
      earlyTitle.remove();
  }

  function nameImage(control) {
    const name = control.name || control.description || '';
    if (name)
      control.element.setAttribute('aria-label', name);
    else
      control.element.removeAttribute('aria-label');
    // A named picture is read by its name, then by what it says of itself.
    if (control.name && control.hint)
      control.element.setAttribute('aria-description', control.hint);
    else
      control.element.removeAttribute('aria-description');
  }

  // --- pictures from the server

  // Fetches path for the program: bytes into malloc'd memory at *data and
  // *size, or the HTTP status at *status; returns an Outcome.
  async function fetchPicture(path, dataOut, sizeOut, statusOut) {
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; controller.abort(); }, FETCH_BOUND_MS);
    try {
      let response;
      try {
        response = await fetch(page.fullAddress(path), { signal: controller.signal, credentials: 'same-origin' });
      } catch (error) {
        return timedOut ? Outcome.noAnswer : Outcome.unreachable;
      }
      if (!response.ok) {
        HEAP32[statusOut >> 2] = response.status;
        controller.abort();
        return Outcome.httpStatus;
      }
      // Read up to the bound, whatever the headers say and however the body
      // is encoded: what counts is what arrives.
      const chunks = [];
      let total = 0;
      try {
        const reader = response.body.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done)
            break;
          total += value.length;
          if (total > MAX_PICTURE_BYTES) {
            controller.abort();
            return Outcome.tooLarge;
          }
          chunks.push(value);
        }
      } catch (error) {
        return timedOut ? Outcome.unfinished : Outcome.broken;
      }
      const pointer = _malloc(Math.max(total, 1));
      if (!pointer)
        return Outcome.broken;
      let at = pointer;
      for (const chunk of chunks) {
        HEAPU8.set(chunk, at);
        at += chunk.length;
      }
      HEAP32[dataOut >> 2] = pointer;
      HEAP32[sizeOut >> 2] = total;
      return Outcome.fetched;
    } finally {
      clearTimeout(timer);
    }
  }

  // --- input

  // Runs the program's press of control id (or its release of the mouse
  // there, which presses), which may wait for the network.
  function press(id, call = 'wenderlow_press') {
    if (!started || pressing)
      return;
    pressing = true;
    let result;
    try {
      result = Module.ccall(call, null, ['number'], [id], { async: true });
    } catch (error) {
      pressing = false;
      throw error;
    }
    // A press that loaded no picture has ended already; one that waits for
    // the network ends when its promise does.
    if (Asyncify.currData)
      Promise.resolve(result).finally(pressEnded);
    else
      pressEnded();
  }

  function pressEnded(pressed = true) {
    pressing = false;
    if (pressed)
      ++presses;
    flush();
    form.dataset.presses = String(presses);
    handWaitingKeys();
  }

  // Hands a key's down or up to the program, which decides what it does
  // (core/Keyboard.h) and where the focus goes after a press. A key may
  // press a control whose press waits for the network: it is run as a
  // press is. Returns whether the program took it.
  function handKey(down, key, repeat) {
    pressing = true;
    keyAnswer = null;
    let result;
    try {
      result = Module.ccall('wenderlow_key', 'number', ['number', 'number', 'number'],
        [down ? 1 : 0, key, repeat ? 1 : 0], { async: true });
    } catch (error) {
      pressing = false;
      throw error;
    }
    // The program answers before it returns, unless a press it made is
    // waiting: then the key was taken, and pressed.
    if (keyAnswer === null) {
      Promise.resolve(result).finally(pressEnded);
      return true;
    }
    pressEnded(keyAnswer === KeyAnswer.pressed);
    return keyAnswer !== KeyAnswer.left;
  }

  // The keys that came while a press ran, in their order. The page took no
  // press meanwhile: a key that went down then is as one held since before,
  // which presses nothing until it has come up.
  function handWaitingKeys() {
    while (keysWaiting.length && !pressing) {
      const [down, key] = keysWaiting.shift();
      if (key === null)
        keysLost();
      else
        handKey(down, key, down);
    }
  }

  function keysLost() {
    if (pressing)
      keysWaiting.push([false, null]);
    else
      Module.ccall('wenderlow_keys_lost', null, [], []);
  }

  // A press of the mouse's main button, or a tap, on a control, with its
  // count in a series of clicks (a mouse event's detail): the program says
  // whether the control takes it. While a press runs the program takes no
  // call, and the control no press.
  function mouseDown(event, id, element) {
    if (event.button !== 0)
      return;
    mouseTaken = started && !pressing && Module._wenderlow_mouse_down(id, event.detail) ? element : null;
    // How many the page has handed over, for tests to see that one was.
    form.dataset.mouseDowns = String(++mouseDowns);
  }

  // Enter and Space, wherever the focus is on the page (the box too), go to
  // the program, which says whether it took them; the browser's own
  // handling (a button's activation, the page's scrolling) happens only for
  // a key it left, as the box's OK takes a fresh Enter. Before the program
  // runs, the title shown meanwhile keeps a press (early-title.js).
  function onKey(event) {
    const key = KEYS[event.key];
    if (key === undefined || !started)
      return;
    const down = event.type === 'keydown';
    if (pressing) {
      event.preventDefault();
      keysWaiting.push([down, key]);
      return;
    }
    if (handKey(down, key, event.repeat))
      event.preventDefault();
  }
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('keyup', onKey, true);
  // The keyboard went to another window: what it holds down is let go.
  window.addEventListener('blur', () => {
    if (started)
      keysLost();
  });

  // --- the error box

  // The message comes whole and in its lines, broken by the program as the
  // desktop's box breaks them, for a text of textWidth pixels.
  function openBox(title, message, lines, textWidth) {
    boxUp = true;
    focusBeforeBox = document.activeElement;
    boxTitle.textContent = title;
    boxMessage.textContent = lines;
    boxMessage.dataset.message = message;
    boxMessage.style.width = textWidth + 'px';
    box.showModal();
    boxOk.focus();
    document.documentElement.dataset.box = 'open';
  }

  function closeBox() {
    if (!boxUp)
      return;
    if (box.open)
      box.close();
  }

  boxOk.addEventListener('click', closeBox);
  box.addEventListener('keydown', (event) => {
    // OK is the box's one control: Tab keeps to it, as in a desktop's box.
    // Enter and Space press it as the browser presses a button.
    if (event.key === 'Tab') {
      event.preventDefault();
      boxOk.focus();
    }
  });
  box.addEventListener('cancel', (event) => {
    // Esc closes it as OK does.
    event.preventDefault();
    closeBox();
  });
  box.addEventListener('close', () => {
    boxUp = false;
    document.documentElement.dataset.box = 'closed';
    Module._wenderlow_error_box_closed();
    const back = focusBeforeBox;
    focusBeforeBox = null;
    if (back && back !== document.body && back.isConnected && !back.hidden)
      back.focus();
  });

  // --- the window's size

  function fit() {
    // Never larger than designed; on a narrower screen the whole box is
    // scaled as one picture.
    const room = document.documentElement.clientWidth || window.innerWidth;
    const scale = Math.min(1, room / clientWidth);
    form.style.transform = scale < 1 ? 'scale(' + scale + ')' : '';
    earlyTitle.style.transform = form.style.transform;
    stage.style.width = clientWidth * scale + 'px';
    stage.style.height = clientHeight * scale + 'px';
  }
  window.addEventListener('resize', fit);

  // --- start

  function fail(message) {
    document.documentElement.dataset.state = 'failed';
    const p = document.createElement('p');
    p.textContent = message;
    document.body.appendChild(p);
  }

  function start() {
    if (location.protocol === 'file:') {
      document.getElementById('not-served').hidden = false;
      stage.hidden = true;
      document.documentElement.dataset.state = 'not-served';
      return;
    }
    form.hidden = true;
    fit();
    // The fonts, the built-in pictures and the program load side by side
    // (index.html asks for them early); main() waits for the fonts, since
    // the labels are measured in them, and for the pictures. The page shows
    // the title as soon as it is here (an image of index.html), and a click
    // on it is kept for the program. What keeps the page's one thread busy
    // (the fonts' decoding, the program's compiling and main()) waits until
    // that title has been drawn; a page in the background draws nothing,
    // and does not wait for it.
    const titleDrawn = earlyTitle.decode().catch(() => {}).then(() => new Promise((resolve) => {
      if (document.visibilityState === 'hidden')
        return resolve();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
      });
    }));
    // The rest is asked for once the title has arrived (or failed to): the
    // title then has the connections to itself, as in a page that shows
    // only it. The program and its code are asked for at once then, though
    // they run only when the title has been drawn.
    const titleArrived = new Promise((resolve) => {
      if (earlyTitle.complete)
        return resolve();
      earlyTitle.addEventListener('load', resolve, { once: true });
      earlyTitle.addEventListener('error', resolve, { once: true });
    });
    titleArrived.then(() => {
      for (const [file, as, type] of [[PROGRAM, 'script'], [PROGRAM.replace(/\.js$/, '.wasm'), 'fetch', 'application/wasm']]) {
        const link = document.createElement('link');
        link.rel = 'preload';
        link.href = file;
        link.as = as;
        if (type)
          link.type = type;
        if (as === 'fetch')
          link.crossOrigin = 'anonymous';
        document.head.appendChild(link);
      }
    });
    const bytesOf = async (file) => {
      await titleArrived;
      const response = await fetch(file);
      if (!response.ok)
        throw new Error(file + ': HTTP ' + response.status);
      return new Uint8Array(await response.arrayBuffer());
    };
    const fonts = Promise.all([
      ...FONTS.map(async ([file, weight]) => {
        const bytes = bytesOf(file);
        await titleDrawn;
        const face = new FontFace('Wenderlow Gothic', await bytes, { weight });
        document.fonts.add(await face.load());
      }),
      ...EMBEDDED.map(async (name) => {
        embedded.set(name, await bytesOf('pictures/' + name + '.png'));
      }),
    ]);
    window.Module = {
      preRun: [() => {
        addRunDependency('fonts');
        fonts.then(() => removeRunDependency('fonts'),
          (error) => fail('The game\'s fonts or pictures could not be loaded (' + error.message + ').'));
      }],
      // After main(), which made the window and stopped.
      postRun: [() => {
        removeEarlyTitle();
        started = true;
        if (earlyTitle.dataset.clicked && titleId !== null)
          press(titleId);
      }],
      onAbort(what) { fail('The game stopped: ' + what); },
      print() {},
      printErr(text) { console.error(text); },
    };
    titleDrawn.then(() => {
      const program = document.createElement('script');
      program.src = PROGRAM;
      program.onerror = () => fail('The program ' + PROGRAM + ' could not be loaded.');
      document.body.appendChild(program);
    });
  }

  start();
})();

#!/usr/bin/python3
"""The browser build under the desktop's own screen reader: Orca with
Chromium, on a display and accessibility bus of the test's own, as the
Linux window's screen-reader test plays it.

Chromium runs with a window on Xvfb (not headless) and its accessibility
bridge on, so its tree is on AT-SPI where Orca reads it.  The site is served
by backends/web/serve.py on 127.0.0.1.  The title holds the focus from the
start, and Orca reads it with how to start; the game is started by the
activation that Orca gives the object it is on (the action interface's
press), and then played by keyboard: Tab to a button where needed, and
Enter or Space.  After every press the page's polite live region must hold
the press's announcement, Orca must have spoken exactly that text, once, as
that live region's message, and the text must say, in reading order, what the
press changed; the page's tree on AT-SPI must show the press.  Then a game
without its pictures: Orca reads the error box, and the failed press says
nothing more.  The page's state is read through Chromium's DevTools
protocol; the tree Orca reads, through pyatspi.

    /usr/bin/python3 tests/web/orca_screen_reader.py --site build-web/site \\
        [--serve backends/web/serve.py] [--chromium /usr/bin/chromium] [unittest names]

Needs Debian's chromium, xvfb, xdotool, x11-utils, dbus, at-spi2-core,
python3-pyatspi, orca, speech-dispatcher and espeak-ng.  With
WENDERLOW_ORCA_LOG=FILE set, Orca's whole debug log is written to FILE at the
end.  Nothing here waits for a fixed time: every wait is for a sign (the
page's count of presses, the live region's count of announcements, a line in
Orca's log), bounded only by the harness's timeout.
"""

import argparse
import base64
import json
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.request
import re

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "realwindow"))
import harness  # noqa: E402
from harness import expected  # noqa: E402

TITLE_NAME = expected.TEXT["titleName"]
TITLE_HINT = expected.TEXT["titleHint"]
NOTHING_NEW = expected.TEXT["nothingNew"]
CHOICE_QUESTION = expected.TEXT["choiceMessage"]
OSHIMAI_QUESTION = expected.TEXT["oshimaiMessage"]
CONTROL_INDEX = {control.name: index for index, control in enumerate(expected.CONTROLS)}
LABELS = [control.name for control in expected.LABELS]
BUTTONS = [control.name for control in expected.BUTTONS]
STORY_PICTURE_CLICKS = set(expected.story_pictures())


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True, help="the web build's site folder")
    parser.add_argument("--serve", default=os.path.join(HERE, "..", "..", "backends", "web", "serve.py"),
                        help="the server script that serves the site on 127.0.0.1")
    parser.add_argument("--chromium", default=os.environ.get("WENDERLOW_CHROMIUM") or "/usr/bin/chromium")
    args, rest = parser.parse_known_args(argv)
    args.site = os.path.abspath(args.site)
    args.serve = os.path.abspath(args.serve)
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        parser.error("no site at %s: run make web" % args.site)
    return args, rest


# ------------------------------------------------------------ DevTools

class DevTools:
    """Chromium's DevTools protocol over a WebSocket of its own (the
    system's Python has no WebSocket module): one request at a time, events
    skipped."""

    def __init__(self, address):
        rest = address[len("ws://"):]
        host_port, path = rest.split("/", 1)
        host, port = host_port.rsplit(":", 1)
        self.socket = socket.create_connection((host, int(port)), timeout=harness.bound(harness.TIMEOUT))
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n" % (path, host_port, key)).encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self._receive()
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        status = head.split(b"\r\n")[0]
        if b" 101 " not in status:
            raise harness.HarnessError("DevTools refused the WebSocket: %r" % status)
        self.last_id = 0

    def _receive(self):
        chunk = self.socket.recv(1 << 16)
        if not chunk:
            raise harness.HarnessError("Chromium closed its DevTools connection")
        self.buffer += chunk

    def _take(self, count):
        while len(self.buffer) < count:
            self._receive()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _message(self):
        message = b""
        while True:
            first, second = self._take(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._take(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(length)
            opcode = first & 0x0F
            if opcode == 8:
                raise harness.HarnessError("Chromium closed its DevTools connection")
            if opcode == 9:
                self._send(payload, opcode=10)
                continue
            if opcode == 10:
                continue
            message += payload
            if first & 0x80:
                return message

    def _send(self, data, opcode=1):
        # A client's frames are masked.
        mask = os.urandom(4)
        length = len(data)
        if length < 126:
            head = struct.pack(">BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack(">BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            head = struct.pack(">BBQ", 0x80 | opcode, 0x80 | 127, length)
        self.socket.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def send(self, method, **params):
        self.last_id += 1
        self._send(json.dumps({"id": self.last_id, "method": method, "params": params}).encode())
        while True:
            answer = json.loads(self._message())
            if answer.get("id") != self.last_id:
                continue
            if "error" in answer:
                raise harness.HarnessError("%s: %s" % (method, answer["error"]))
            return answer["result"]

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise harness.HarnessError("the page threw: %r" % result["exceptionDetails"])
        return result["result"].get("value")

    def close(self):
        try:
            self.socket.close()
        except OSError:
            pass


# ------------------------------------------------------------ server and browser

class Site:
    """backends/web/serve.py on a free port of 127.0.0.1."""

    def __init__(self, site, script):
        self.site, self.script = site, script
        self.process = None
        self.address = None

    def start(self):
        self.process = harness._spawn(["/usr/bin/python3", self.script, "--port", "0", self.site],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # It prints its address once it listens.
        line = ""
        if select.select([self.process.stdout], [], [], harness.bound(harness.TIMEOUT))[0]:
            line = self.process.stdout.readline()
        words = [word for word in line.split() if word.startswith("http://127.0.0.1:")]
        if not words:
            raise harness.HarnessError("serve.py printed no address: %r" % line)
        self.address = words[0]
        return self

    def stop(self):
        harness._stop(self.process)
        self.process = None


# The page's state as the tests read it: the controls in creation order, the
# focused control, the count of presses and the live region.
_STATE = """(() => {
  const form = document.getElementById('form');
  const announcer = document.getElementById('announcer');
  const message = document.getElementById('error-message');
  const title = document.getElementById('error-title');
  if (!form || !announcer || !message || !title)
    return { state: 'loading' };
  const controls = [...document.querySelectorAll('#form > [data-control]')].map((element) => ({
    id: Number(element.dataset.control), tag: element.tagName, visible: !element.hidden,
    text: element.textContent, label: element.getAttribute('aria-label'),
  }));
  const active = document.activeElement;
  return {
    box: document.documentElement.dataset.box || '',
    boxTitle: title.textContent,
    boxMessage: message.dataset.message || '',
    focusedId: active ? active.id : '',
    state: document.documentElement.dataset.state || '',
    controls,
    focused: active && active.dataset && active.dataset.control !== undefined ? Number(active.dataset.control) : null,
    presses: Number(form.dataset.presses || 0),
    said: Number(announcer.dataset.said || 0),
    announcement: announcer.textContent,
    live: [announcer.getAttribute('role'), announcer.getAttribute('aria-live'), announcer.getAttribute('aria-atomic')],
  };
})()"""


class Browser:
    """Debian's Chromium with a window on the test's display, its
    accessibility bridge on, showing the page alone (an app window: no tabs
    or toolbars to Tab through), with a fresh profile and DevTools on a port
    that it picks."""

    def __init__(self, program):
        self.program = program
        self.process = None
        self.devtools = None
        self.profile = tempfile.mkdtemp(prefix="wenderlow-chromium-")

    def start(self, url):
        # The page is in Japanese and the browser's language is not: without
        # this, the translation offer takes the focus and Orca reads it.
        os.makedirs(os.path.join(self.profile, "Default"))
        with open(os.path.join(self.profile, "Default", "Preferences"), "w") as handle:
            json.dump({"translate": {"enabled": False}}, handle)
        arguments = [
            self.program, "--user-data-dir=" + self.profile,
            "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-quic",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--force-color-profile=srgb",
            # The bridge to AT-SPI.
            "--force-renderer-accessibility",
            # No bar about the flags below, which would take a Tab.
            "--test-type",
            "--window-position=0,0", "--window-size=800,600",
            "--remote-debugging-port=0",
            "--app=" + url,
        ]
        if os.getuid() == 0:
            arguments.insert(1, "--no-sandbox")
        log = open(os.path.join(self.profile, "chromium.log"), "w")
        with log:
            self.process = harness._spawn(arguments, stdout=log, stderr=subprocess.STDOUT)
        port = harness.wait_for("Chromium's DevTools port", self._port)
        page = harness.wait_for("Chromium's page", lambda: self._page(port, url))
        self.devtools = DevTools(page["webSocketDebuggerUrl"])
        return self

    def _alive(self):
        if self.process.poll() is not None:
            raise harness.HarnessError("Chromium ended (exit %s): %s" % (
                self.process.returncode, harness._read_log(os.path.join(self.profile, "chromium.log"))[-3000:]))

    def _port(self):
        self._alive()
        try:
            with open(os.path.join(self.profile, "DevToolsActivePort")) as handle:
                return int(handle.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def _page(self, port, url):
        self._alive()
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port,
                                    timeout=harness.bound(harness.TIMEOUT)) as answer:
            targets = json.load(answer)
        return next((t for t in targets if t.get("type") == "page" and t.get("url") == url), None)

    def state(self):
        self._alive()
        return self.devtools.evaluate(_STATE)

    def wait_until(self, what, condition):
        """Waits until the page's state satisfies condition; returns it."""
        return harness.wait_for(what, lambda: (lambda s: condition(s) and s)(self.state()))

    def stop(self):
        if self.devtools is not None:
            self.devtools.close()
            self.devtools = None
        harness._stop(self.process)
        self.process = None
        shutil.rmtree(self.profile, ignore_errors=True)


# ------------------------------------------------------------ the tree on AT-SPI

def _children(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child


def _walk(accessible, depth=0):
    yield accessible
    if depth < 40:
        for child in _children(accessible):
            yield from _walk(child, depth + 1)


def chromium_document():
    """The page's document in Chromium's tree on the accessibility bus: the
    "document web" named by the page's title (the test's Chromium is the only
    application on its bus but Orca)."""
    desktop = harness.atspi().Registry.getDesktop(0)
    for app in _children(desktop):
        if app.name != "Chromium":
            continue
        for node in _walk(app):
            if node.getRoleName() == "document web" and node.name == expected.WINDOW.caption:
                return node
    return None


def document_nodes(document):
    """The document's objects below it, as (role, name, text, states, attributes)."""
    pyatspi = harness.atspi()
    found = []
    for node in _walk(document):
        if node is document:
            continue
        states = node.getState()
        text = None
        if node.getRoleName() in ("status bar", "push button", "image"):
            try:
                content = node.queryText()
                text = content.getText(0, content.characterCount)
            except NotImplementedError:
                text = None
        attributes = dict(item.split(":", 1) for item in node.getAttributes() if ":" in item)
        found.append({"role": node.getRoleName(), "name": node.name, "text": text,
                      "description": node.description,
                      "showing": states.contains(pyatspi.STATE_SHOWING),
                      "focused": states.contains(pyatspi.STATE_FOCUSED),
                      "actions": actions_of(node),
                      "attributes": attributes, "node": node})
    return found


def actions_of(node):
    """The names of the object's actions on AT-SPI."""
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def activate(node):
    """What Orca 43 does to activate the object it is on when it cannot use
    the mouse there (orca/eventsynthesizer.py): the action named "click",
    else "press", of the object's action interface.  Returns its name."""
    names = [name.lower() for name in actions_of(node)]
    for wanted in ("click", "press"):
        if wanted in names:
            if not node.queryAction().doAction(names.index(wanted)):
                raise harness.HarnessError("the %s action on %r failed" % (wanted, node.name))
            return wanted
    raise harness.HarnessError("%r has no click or press action: %r" % (node.name, names))


# ------------------------------------------------------------ what Orca said

_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*(?:\{.*\})?\s*$", re.S)


def spoken(lines):
    """The texts Orca gave to speech in these lines of its log, in order. A
    text with line breaks (the error box's message, broken as the desktop
    breaks it) runs over several lines of the log."""
    texts = []
    pending = None
    for line in lines:
        if pending is not None:
            # The log indents a text's further lines.
            pending += "\n" + line.lstrip()
        elif "SPEECH OUTPUT: '" in line:
            pending = line
        else:
            continue
        found = _SPEECH.search(pending)
        if found:
            texts.append(found.group(1))
            pending = None
    return texts


_LIVE_START = "vvvvv PRESENT LIVE REGION MESSAGE vvvvv"
_LIVE_END = "^^^^^ PRESENT LIVE REGION MESSAGE ^^^^^"


def live_messages(lines):
    """The texts Orca spoke as a live region's messages in these lines of
    its log (it writes each between two marker lines; a block that began
    before these lines is not counted)."""
    texts = []
    block = None
    for line in lines:
        if _LIVE_START in line:
            block = []
        elif _LIVE_END in line and block is not None:
            texts.extend(spoken(block))
            block = None
        elif block is not None:
            block.append(line)
    # A block still open: its end lies past these lines (the test may mark
    # the log between the text and the block's end).
    if block is not None:
        texts.extend(spoken(block))
    return texts


def said(reader, start, end=None):
    """What Orca said between two marks of its log (or since the first)."""
    return spoken(reader.lines()[start:end])


def wait_to_say(reader, what, condition, since):
    """Waits until what Orca has said since the mark satisfies condition (a
    test of the list of texts); returns that list."""
    def probe():
        if reader.process.poll() is not None:
            raise harness.HarnessError("Orca ended (exit %s): %s" % (reader.process.returncode, reader.output()))
        texts = said(reader, since)
        return texts if condition(texts) else None
    try:
        return harness.wait_for(what, probe)
    except harness.HarnessError as error:
        raise harness.HarnessError("%s; Orca said: %r" % (error, said(reader, since))) from None


def squashed(text):
    """text without its white space, where line breaks may fall."""
    return "".join(text.split())


def in_sequence(texts, steps):
    """Whether texts hold, in order, one text satisfying each step."""
    at = 0
    for step in steps:
        while at < len(texts) and not step(texts[at]):
            at += 1
        if at == len(texts):
            return False
        at += 1
    return True


def says(text):
    """A condition of wait_to_say: Orca said text, whole."""
    return lambda texts: text in texts


# ------------------------------------------------------------ what a press should say

def control(state, name):
    return state["controls"][CONTROL_INDEX[name]]


def mood_words(state):
    """The four mood labels as the announcement reads them: "たのしさ 75"."""
    words = []
    for index, prefix in enumerate(expected.MOOD_PREFIXES):
        text = control(state, "Status%d" % (index + 1))["text"]
        assert text.startswith(prefix), (prefix, text)
        words.append("%s %s" % (prefix[:-1], text[len(prefix):]))
    return words


def wanted_words(number, before, after):
    """What the announcement of click number must hold, in reading order:
    each piece of the screen that the press changed."""
    wanted = []
    picture = control(after, "Image1")["label"]
    if number == 1 or picture != control(before, "Image1")["label"]:
        wanted.append(picture)
    if number == 1 or control(after, "Day")["text"] != control(before, "Day")["text"]:
        wanted.append(control(after, "Day")["text"])
    message = control(after, "Message")["text"]
    if number == 1 or message != control(before, "Message")["text"]:
        wanted.extend(line for line in message.split("\n") if line)
    if number == 1 or mood_words(after) != mood_words(before):
        wanted.extend(mood_words(after))
    if message == CHOICE_QUESTION:
        wanted.extend(expected.CHOICE_CAPTIONS)
    elif message == OSHIMAI_QUESTION:
        wanted.extend(expected.OSHIMAI_CAPTIONS)
    return wanted


class OrcaInChromium(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.reader = harness.ScreenReader().start()
        cls.site = Site(harness.ARGS.site, harness.ARGS.serve).start()

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        # Orca's whole debug log, kept where the environment asks.
        keep = os.environ.get("WENDERLOW_ORCA_LOG")
        if keep:
            with open(keep, "w") as handle:
                handle.write("\n".join(cls.reader.lines()))
        cls.reader.stop()

    def open_page(self, site=None, title_heard=True):
        """Chromium on the game's page, with the program playing and Orca
        done reading the page as it loaded and (title_heard) the title, which
        has the focus, with how to start; returns the browser and the page's
        document on AT-SPI.

        The first page of a run is heard whole. On a page opened again in
        the same session Orca 43 now and then drops the focus's move to the
        program's title when it comes while Orca is still reading the page
        as it loaded, and says nothing more (seen twice in full runs on a
        loaded machine, never when the page opened first): there the title
        is judged by AT-SPI, focused with its name and hint (title_click)."""
        browser = Browser(harness.ARGS.chromium)
        self.addCleanup(browser.stop)
        mark = self.reader.mark()
        browser.start((site or self.site).address + "index.html")
        browser.wait_until("the game to play", lambda s: s["state"] == "playing")
        # The title as Orca reads a focused button: its name and role, then
        # its description.
        steps = [lambda text: text == "Finished loading %s." % expected.WINDOW.caption]
        if title_heard:
            steps += [lambda text: TITLE_NAME in text, lambda text: TITLE_HINT in text]
        loaded = wait_to_say(self.reader, "Orca to read the loaded page and the title's hint",
                             lambda texts: in_sequence(texts, steps), mark)
        print("page loaded: Orca said %r" % loaded, flush=True)
        self.heard_at_start = loaded
        document = harness.wait_for("the page's document on the accessibility bus",
                                    lambda: chromium_document())
        # The keys go where the X server's focus is: Chromium's window.
        window = harness.wait_for("Chromium's window", lambda: harness.find_windows(expected.WINDOW.caption))[0]
        harness.wait_for("the keyboard focus on Chromium's window", lambda: harness.input_focus() == window)
        return browser, document

    def title_click(self, browser, document):
        """The title, which has the focus, activated as Orca activates the
        object it is on, through AT-SPI's action interface: Chromium gives
        the page a click, as a blind player starts."""
        title = harness.wait_for("the focused title on AT-SPI", lambda: next(
            (n for n in document_nodes(document) if n["focused"] and n["name"] == TITLE_NAME), None))
        self.assertEqual((title["role"], title["description"]), ("push button", TITLE_HINT), title)
        mark = self.reader.mark()
        action = activate(title["node"])
        print("the title activated by its %r action" % action, flush=True)
        state = browser.wait_until("the title click", lambda s: s["presses"] >= 1 and s["said"] >= 1)
        return mark, state

    def focus(self, browser, wanted):
        """Tabs until the control numbered wanted has the keyboard."""
        for _ in range(8):
            state = browser.state()
            if state["focused"] == wanted:
                return
            mark = self.reader.mark()
            harness.x_tool("xdotool", "key", "Tab")
            browser.wait_until("Tab to move the focus", lambda s: s["focused"] != state["focused"])
            # Orca has had the key (it echoes it).  It mostly reads the
            # button Tab reached, but not always: on a loaded machine Orca 43
            # sometimes takes the focus over without a word, as it does when
            # the error box closes.
            wait_to_say(self.reader, "Orca to echo Tab", says("tab "), mark)
        self.fail("Tab never reached control %d" % wanted)

    def check_tree(self, document, state, where):
        """The page's document on AT-SPI, as Orca reads it, once it shows the
        press: the live region holds the announcement, the picture has its
        description for a name, and the shown buttons are there by their
        captions."""
        buttons = [c["text"] for c in state["controls"] if c["tag"] == "BUTTON" and c["visible"]]
        picture = control(state, "Image1")["label"]

        def shows(nodes):
            live = [n for n in nodes if n["attributes"].get("live") == "polite"]
            return (len(live) == 1 and live[0]["text"] == state["announcement"]
                    and [n["name"] for n in nodes if n["role"] == "image"] == [picture]
                    and [n["name"] for n in nodes if n["role"] == "push button" and n["showing"]] == buttons)
        try:
            harness.wait_for("the tree on AT-SPI to show %s" % where,
                             lambda: shows(document_nodes(document)))
        except harness.HarnessError as error:
            self.fail("%s; the tree: %r" % (error, document_nodes(document)))

    def test_chromium_puts_the_page_on_the_accessibility_bus(self):
        browser, document = self.open_page()
        state = browser.state()
        self.assertEqual(state["live"], ["status", "polite", "true"])
        nodes = document_nodes(document)
        print("the page on AT-SPI at the title: %r" % [(n["role"], n["name"], n["description"], n["focused"],
                                                        n["actions"]) for n in nodes], flush=True)
        # The title alone: a focused button, by its name and hint, which
        # covers the picture under it.
        self.assertEqual([n["name"] for n in nodes if n["role"] == "image"], [], nodes)
        self.assertEqual([(n["name"], n["description"], n["focused"]) for n in nodes
                          if n["role"] == "push button" and n["showing"]], [(TITLE_NAME, TITLE_HINT, True)], nodes)
        for name in LABELS:
            caption = expected.CONTROL[name].caption
            if caption:
                self.assertFalse([n for n in nodes if n["name"] == caption or (n["text"] or "") == caption],
                                 "%s is read under the title" % name)
        live = [n for n in nodes if n["attributes"].get("live") == "polite"]
        self.assertEqual(len(live), 1, nodes)
        self.assertEqual(live[0]["role"], "status bar")
        self.assertEqual(live[0]["attributes"].get("atomic"), "true")
        self.assertEqual(live[0]["text"] or "", "")

        _, state = self.title_click(browser, document)
        heard = state["announcement"]
        self.assertTrue(heard.startswith(control(state, "Image1")["label"]), heard)
        nodes = harness.wait_for("the live region on AT-SPI to hold the title click's announcement",
                                 lambda: (lambda found: found if any(
                                     n["attributes"].get("live") == "polite" and n["text"] == heard
                                     for n in found) else None)(document_nodes(document)))
        print("the page on AT-SPI after the title click: %r" % [(n["role"], n["name"] or n["text"]) for n in nodes],
              flush=True)
        # The picture by its description, each shown label's lines as text,
        # the one shown button by its caption, the title gone.
        names = [n["name"] for n in nodes if n["role"] == "image"]
        self.assertEqual(names, [control(state, "Image1")["label"]], nodes)
        self.assertNotIn(TITLE_NAME, names)
        self.assertNotIn(TITLE_NAME, [n["name"] for n in nodes if n["showing"]])
        texts = " ".join((n["name"] or "") + " " + (n["text"] or "") for n in nodes if n["role"] != "status bar")
        for name in LABELS:
            for line in control(state, name)["text"].split("\n"):
                if line:
                    self.assertIn(line, texts, "%s's %r is not on AT-SPI" % (name, line))
        buttons = [n["name"] for n in nodes if n["role"] == "push button" and n["showing"]]
        self.assertEqual(buttons, [c["text"] for c in state["controls"]
                                   if c["tag"] == "BUTTON" and c["visible"]], nodes)
        self.check_tree(document, state, "the title click")

    def test_orca_reads_the_error_box_and_the_failed_press_says_nothing_more(self):
        # The site without its picture files, on a server of its own.
        folder = tempfile.mkdtemp(prefix="wenderlow-no-files-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        site = os.path.join(folder, "site")
        whole = harness.ARGS.site
        shutil.copytree(whole, site, ignore=lambda where, names: ["files"] if where == whole else [])
        server = Site(site, harness.ARGS.serve).start()
        self.addCleanup(server.stop)
        browser, document = self.open_page(server, title_heard=False)
        self.title_click(browser, document)
        choice = expected.clicks_of("choice")[0]
        for number in range(2, choice + 1):
            self.focus(browser, CONTROL_INDEX[BUTTONS[0]])
            harness.x_tool("xdotool", "key", "Return")
            browser.wait_until("click %d to be answered" % number,
                               lambda s: s["presses"] >= number and s["said"] >= number)
        before = browser.state()
        self.assertEqual(control(before, "Message")["text"], CHOICE_QUESTION)
        self.focus(browser, CONTROL_INDEX[BUTTONS[1]])
        mark = self.reader.mark()
        harness.x_tool("xdotool", "key", "Return")
        box = browser.wait_until("the error box", lambda s: s["box"] == "open")
        self.assertEqual(box["focusedId"], "error-ok")
        self.assertTrue(box["boxMessage"].startswith('Cannot open file "%sfiles/' % server.address), box)
        self.assertTrue(box["boxMessage"].endswith(" No such file on the server (HTTP 404)."), box)
        # On the bus the box is an alert named by its title.
        harness.wait_for("the box as an alert on AT-SPI", lambda: any(
            n["role"] == "alert" and n["name"] == box["boxTitle"] for n in document_nodes(document)))
        # Orca reads the box as the focus enters it: its title (with the
        # role "alert" before it, which Orca 43 leaves out now and then when
        # it reads the box again as Chromium re-adds it), its message (broken
        # into the box's lines), its button.
        message = squashed(box["boxMessage"])
        steps = [lambda text: text in ("alert %s." % box["boxTitle"], "%s." % box["boxTitle"]),
                 lambda text: message in squashed(text),
                 lambda text: text == "OK push button."]
        heard = wait_to_say(self.reader, "Orca to read the error box", lambda texts: in_sequence(texts, steps), mark)
        print("error box: Orca said %r" % heard, flush=True)

        closing = self.reader.mark()
        harness.x_tool("xdotool", "key", "Escape")
        back = browser.wait_until("the box to close", lambda s: s["box"] == "closed")
        self.assertEqual(back["focused"], CONTROL_INDEX[BUTTONS[1]])
        # Orca 43 does not read the button that the focus comes back to as
        # the box closes: its web script takes the focus over silently from
        # the closed box's dead OK button.  Tab on to the next button: Orca
        # echoes the key and, as a rule, reads the button.
        after_tab = self.reader.mark()
        harness.x_tool("xdotool", "key", "Tab")
        browser.wait_until("Tab to move the focus", lambda s: s["focused"] not in (None, back["focused"]))
        wait_to_say(self.reader, "Orca to echo Tab", says("tab "), after_tab)
        now = browser.state()
        self.assertEqual(now["said"], before["said"], "the failed press announced something")
        self.assertEqual(now["announcement"], before["announcement"])
        self.assertEqual([c["text"] for c in now["controls"]], [c["text"] for c in before["controls"]])
        # No live region message from the failed press.  Orca takes the
        # page's events in order, and it has read the box, which came after
        # anything the press could have changed, and the keys since.  The box
        # made the rest of the page inert, and Chromium puts the live region
        # back in its tree as the box closes, as text inserted: Orca may read
        # the last announcement again, as it stands, and nothing else.
        repeated = live_messages(self.reader.lines()[mark:])
        print("after the box: Orca said %r, of which live region messages %r"
              % (said(self.reader, closing), repeated), flush=True)
        self.assertEqual([text for text in repeated if text != before["announcement"]], [], repeated)

    def test_orca_reads_every_press_of_a_game_played_by_keyboard(self):
        browser, document = self.open_page(title_heard=False)
        print("at start: Orca said %r" % self.heard_at_start, flush=True)
        before = browser.state()
        mark, after = self.title_click(browser, document)
        # The keyboard goes on at つぎへ.
        self.assertEqual(after["focused"], CONTROL_INDEX[BUTTONS[0]], after)
        records = []
        keys = ["Return", "space"]
        for number in range(1, expected.TOTAL_CLICKS + 1):
            where = "click %d (%s)" % (number, expected.click(number).kind)
            if number > 1:
                before = browser.state()
                shown = [c for c in before["controls"] if c["tag"] == "BUTTON" and c["visible"]]
                target = shown[number % len(shown)]
                self.focus(browser, target["id"])
                mark = self.reader.mark()
                key = keys[number % 2]
                harness.x_tool("xdotool", "key", key)
                after = browser.wait_until("%s to be answered" % where,
                                           lambda s: s["presses"] >= number and s["said"] >= number)
            announcement = after["announcement"]
            # Orca speaks the live region's text as it is, in one piece.
            heard = wait_to_say(self.reader, "Orca to read %s's announcement" % where, says(announcement), mark)
            records.append((number, mark, announcement))
            self.assertNotEqual(announcement, NOTHING_NEW, where)
            wanted = wanted_words(number, before, after)
            self.assertTrue(wanted, "%s changed nothing on the page" % where)
            self.assertTrue(harness.in_order(announcement, wanted),
                            "%s: the live region says %r, which lacks or misorders %r" % (where, announcement, wanted))
            if number in STORY_PICTURE_CLICKS:
                self.assertNotEqual(control(after, "Image1")["label"], control(before, "Image1")["label"], where)
            if number == 2:
                self.assertEqual(announcement, expected.STORY[1], where)
            self.check_tree(document, after, where)
            if number <= 5:
                print("click %d: Orca said %r" % (number, heard), flush=True)

        # What Orca said between one press and the next: the announcement,
        # once, as the live region's message, and no other.
        marks = [mark for _, mark, _ in records] + [self.reader.mark()]
        for index, (number, mark, announcement) in enumerate(records):
            lines = self.reader.lines()[mark:marks[index + 1]]
            self.assertEqual(live_messages(lines), [announcement],
                             "click %d: Orca said %r" % (number, spoken(lines)))
        # Nothing is left to press.
        final = browser.state()
        self.assertEqual([c for c in final["controls"] if c["tag"] == "BUTTON" and c["visible"]], [])


def main():
    harness.main(parse=parse_args)


if __name__ == "__main__":
    main()

"""What the tests expect of the game, stated once for all of them: the
window's layout, every text the game shows and the click timeline of a whole
game.  The rows are in the .rows files beside this module, which the C++ tests
read as well (tests/expected/Expected.h).

A row is NAME(value, ...): numbers, strings in double quotes (with \\r\\n for
a line break), true and false, and bare names, which read as strings."""

import ast
import collections
import os
import re

_HERE = os.path.dirname(os.path.abspath(__file__))
_ROW = re.compile(r"^\s*([A-Z_]+)\((.*)\)\s*$")
_WORDS = {"true": True, "false": False}


def _value(node):
    if isinstance(node, ast.Name):
        return _WORDS.get(node.id, node.id)
    return ast.literal_eval(node)


def rows(file_name):
    """The rows of a .rows file, as (NAME, [values]) in file order."""
    found = []
    with open(os.path.join(_HERE, file_name), encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            if not line.strip() or line.lstrip().startswith("//"):
                continue
            match = _ROW.match(line)
            if not match:
                raise ValueError("%s:%d: not a row: %r" % (file_name, number, line))
            call = ast.parse("row(%s)" % match.group(2), mode="eval").body
            found.append((match.group(1), [_value(arg) for arg in call.args]))
    return found


def _of(file_name, name):
    return [values for kind, values in rows(file_name) if kind == name]


# -- layout.rows

Window = collections.namedtuple("Window", "width height caption font_pixels")
Control = collections.namedtuple(
    "Control", "name kind left top width height caption font_pixels bold auto_size shown_at_start")
Move = collections.namedtuple("Move", "name top step")

WINDOW = Window(*_of("layout.rows", "WINDOW")[0])
CONTROLS = [Control(*values) for values in _of("layout.rows", "CONTROL")]
CONTROL = {control.name: control for control in CONTROLS}
MOVES = [Move(*values) for values in _of("layout.rows", "MOVED")]

LABELS = [c for c in CONTROLS if c.kind == "label"]
BUTTONS = [c for c in CONTROLS if c.kind == "button"]
BUTTON_TOPS = tuple(b.top for b in BUTTONS)


def box(name):
    """(left, top, width, height) of a control as designed."""
    c = CONTROL[name]
    return (c.left, c.top, c.width, c.height)


def corner(name):
    """(left, top) of a control as designed."""
    return (CONTROL[name].left, CONTROL[name].top)


def centre(name):
    """Client coordinates of the middle of a control as designed."""
    c = CONTROL[name]
    return (c.left + c.width // 2, c.top + c.height // 2)


def moved_top(name):
    """The top a control moves to later in the game, or None."""
    return next((m.top for m in MOVES if m.name == name), None)


# -- texts.rows

TEXT = {name: value for name, value in _of("texts.rows", "TEXT")}
CHOICE_CAPTIONS = [caption for _, caption in sorted(_of("texts.rows", "CHOICE"))]
MOOD_PREFIXES = tuple(prefix for _, prefix in sorted(_of("texts.rows", "MOOD")))
WEEKS = {week: text for week, text in _of("texts.rows", "WEEK")}
STORY = {step: line for step, line in _of("texts.rows", "STORY")}
REACTIONS = {(button, draw): line for button, draw, line in _of("texts.rows", "REACTION")}
DESPAIR = [line for _, line in sorted(_of("texts.rows", "DESPAIR"))]
OSHIMAI_CAPTIONS = [TEXT["oshimaiCaption"]] * len(BUTTONS)

# -- timeline.rows

Click = collections.namedtuple("Click", "number kind step scene day picture")

TIMELINE = [Click(*values) for values in _of("timeline.rows", "CLICK")]
if [c.number for c in TIMELINE] != list(range(1, len(TIMELINE) + 1)):
    raise ValueError("timeline.rows numbers its clicks 1, 2, 3 ...")
TOTAL_CLICKS = len(TIMELINE)
HEROINES = tuple(next(c.picture for c in TIMELINE if c.kind == "activity").split("|"))


def click(number):
    """The row of click number (the title click is 1)."""
    return TIMELINE[number - 1]


def day_changes():
    """{click: the week label's new text} for every click that changes it,
    the title click (which shows the designed text) included."""
    changes, last = {}, None
    for c in TIMELINE:
        if c.day != last:
            changes[c.number] = last = c.day
    return changes


def story_pictures():
    """{click: picture file} for every click that loads one named picture."""
    return {c.number: c.picture for c in TIMELINE if c.picture and "|" not in c.picture}


def clicks_of(kind):
    """The numbers of the clicks of a kind, in order."""
    return [c.number for c in TIMELINE if c.kind == kind]

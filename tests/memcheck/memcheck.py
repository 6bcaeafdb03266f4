#!/usr/bin/python3
"""Runs a program under Valgrind's memcheck and judges what it found.

    memcheck.py PROGRAM [ARGS...]

The sanitizer tree cannot see a fault inside the toolkit, which is not built
with it: Qt reading pixels that the game has freed goes unreported there.
Memcheck watches every instruction of the process, the toolkit's included.

A run passes only when memcheck saw no invalid read, write, jump or free
anywhere in the process, and no use of an uninitialised value whose innermost
frames are the game's own code (a frame is the game's when its source file
lies in this source tree, build folders included). What the toolkit and the
system do with their own uninitialised bytes is theirs: libxcb, for one,
writes the padding of its requests to the X server unset. A fault of the
toolkit's own that is not about the game would be suppressed in
toolkit.supp, with its reason. Leaks are the sanitizer tree's to find.

The test programs import this module for command() and verdict()."""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
SUPPRESSIONS = os.path.join(HERE, "toolkit.supp")

# Reports about uninitialised bytes, judged by where they were used.
UNINITIALISED = {"UninitCondition", "UninitValue", "SyscallParam"}
# How many of a report's innermost frames are looked at for the game's code.
INNERMOST = 3


def command(program, xml_path, args=()):
    """The command line that runs program under memcheck, writing its
    findings to xml_path. The program keeps the process id it is started
    with, so a test can find it on the accessibility bus."""
    return ["valgrind", "--tool=memcheck", "--quiet",
            "--xml=yes", "--xml-file=%s" % xml_path,
            "--suppressions=%s" % SUPPRESSIONS,
            "--leak-check=no", "--error-limit=no", "--num-callers=24",
            "--child-silent-after-fork=yes",
            program] + list(args)


class Report:
    def __init__(self, kind, what, frames, more, times=1):
        self.kind, self.what, self.frames, self.more = kind, what, frames, more
        self.times = times

    def ours(self):
        """Whether one of the innermost frames is the game's own code."""
        # A relative folder is where a system library was built, not here.
        return any(frame_dir and os.path.isabs(frame_dir) and _below(frame_dir, SOURCE_DIR)
                   for _, frame_dir, _ in self.frames[:INNERMOST])

    def __str__(self):
        lines = ["%s: %s (%d time%s)" % (self.kind, self.what, self.times, "" if self.times == 1 else "s")]
        lines += ["    at %s" % place for place, _, _ in self.frames]
        for text, frames in self.more:
            lines.append("  %s" % text)
            lines += ["    at %s" % place for place, _, _ in frames]
        return "\n".join(lines)


def _below(path, folder):
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return path == folder or path.startswith(folder + os.sep)


def _frames(stack):
    frames = []
    if stack is None:
        return frames
    for frame in stack.findall("frame"):
        name = frame.findtext("fn") or "???"
        folder, file = frame.findtext("dir"), frame.findtext("file")
        where = ("%s:%s" % (os.path.join(folder or "", file), frame.findtext("line"))
                 if file else os.path.basename(frame.findtext("obj") or "?"))
        frames.append(("%s (%s)" % (name, where), folder, file))
    return frames


def reports(xml_path):
    """Memcheck's reports in xml_path, and the suppressions it used by name
    with their counts. A file that memcheck never finished (the process was
    killed) is read as far as it goes."""
    with open(xml_path, "rb") as handle:
        data = handle.read()
    if b"</valgrindoutput>" not in data:
        raise AssertionError("memcheck did not finish its report %s (was the program killed?)" % xml_path)
    root = ElementTree.fromstring(data)
    # Each report is written once, however often it happened.
    times = {pair.findtext("unique"): int(pair.findtext("count"))
             for pair in root.findall("errorcounts/pair")}
    found = []
    for error in root.findall("error"):
        kind = error.findtext("kind")
        what = error.findtext("what") or error.findtext("xwhat/text") or ""
        stacks = error.findall("stack")
        more = []
        # An invalid access says where the block was freed or allocated;
        # each auxwhat goes with the stack that follows it.
        texts = [e.text for e in error if e.tag == "auxwhat"]
        for text, stack in zip(texts, stacks[1:]):
            more.append((text, _frames(stack)))
        found.append(Report(kind, what, _frames(stacks[0] if stacks else None), more,
                            times.get(error.findtext("unique"), 1)))
    used = {pair.findtext("name"): int(pair.findtext("count"))
            for pair in root.findall("suppcounts/pair")}
    return found, used


def verdict(xml_path):
    """(failures, toolkit's own uninitialised uses, suppressions used)."""
    found, used = reports(xml_path)
    failures, theirs = [], []
    for report in found:
        if report.kind.startswith("Leak_"):
            continue
        if report.kind in UNINITIALISED and not report.ours():
            theirs.append(report)
        else:
            failures.append(report)
    return failures, theirs, used


def describe(failures, theirs, used):
    lines = []
    for report in failures:
        lines.append(str(report))
    lines.append("memcheck: %d fault(s) (%d times); %d use(s) of uninitialised bytes inside the toolkit or "
                 "system; suppressed: %s" % (len(failures), sum(r.times for r in failures), len(theirs),
                                     ", ".join("%s x%d" % item for item in sorted(used.items())) or "none"))
    return "\n".join(lines)


def main(argv):
    if not argv:
        sys.exit("usage: memcheck.py PROGRAM [ARGS...]")
    with tempfile.TemporaryDirectory(prefix="wenderlow-memcheck-") as folder:
        xml_path = os.path.join(folder, "memcheck.xml")
        status = subprocess.call(command(argv[0], xml_path, argv[1:]))
        failures, theirs, used = verdict(xml_path)
    print(describe(failures, theirs, used), flush=True)
    if status != 0:
        print("memcheck.py: the program itself failed (exit %d)" % status, file=sys.stderr)
        return status
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

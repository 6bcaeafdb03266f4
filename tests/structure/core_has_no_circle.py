#!/usr/bin/python3
"""The core's files depend on each other in one direction only.

A header and its source count as one unit. Unit A depends on unit B when
either file of A includes a header of B; no chain of such dependencies may
lead from a unit back to itself. Run with the source tree's root; lists
every circle it finds."""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:core|game|shell)/[^"]+)"', re.MULTILINE)


def units(root):
    """{unit: set of units it depends on} for every file below core/."""
    graph = {}
    for folder, _, names in os.walk(os.path.join(root, "core")):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            unit = os.path.splitext(path)[0]
            with open(os.path.join(root, path), encoding="utf-8") as f:
                needed = {os.path.splitext(h)[0] for h in INCLUDE.findall(f.read())}
            graph.setdefault(unit, set()).update(needed - {unit})
    return graph


def circles(graph):
    """Every circle found by a depth-first walk, each as a list of units."""
    found, state, path = [], {}, []

    def walk(unit):
        state[unit] = "open"
        path.append(unit)
        for needed in sorted(graph.get(unit, ())):
            if state.get(needed) == "open":
                found.append(path[path.index(needed):] + [needed])
            elif needed not in state:
                walk(needed)
        path.pop()
        state[unit] = "done"

    for unit in sorted(graph):
        if unit not in state:
            walk(unit)
    return found


def main():
    root = sys.argv[1]
    graph = units(root)
    if len(graph) < 2:
        print("no core files found below %s/core" % root, file=sys.stderr)
        return 1
    found = circles(graph)
    for circle in found:
        print("circle: " + " -> ".join(circle), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/bin/sh
# The game is a window: say so plainly before Qt aborts with its own advice.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Wenderlow opens a window, so it needs a graphical session: run this" >&2
    echo "from a terminal on your desktop (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    exit 1
fi

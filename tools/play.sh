#!/usr/bin/env bash
# Plays the game: in a window when there is a display, else the demo script headless.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -x "$build/tunaloo" ]; then
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exec "$build/tunaloo"
    fi
    echo "No display found: running the demo script headless (log and screenshots in $build/demo)."
    mkdir -p "$build/demo"
    exec "$build/tunaloo" --headless --script "$root/desktop/demo.script" --shots "$build/demo" >"$build/demo/events.jsonl"
fi
echo "$build/tunaloo is not built: run make first." >&2
exit 1

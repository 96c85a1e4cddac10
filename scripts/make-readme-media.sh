#!/usr/bin/env bash
# Plays a short scripted round of Quindle on a virtual X server and keeps what
# the game's own capture keys make of it: docs/quindle.png (F12) and
# docs/quindle.gif (left Ctrl + F12), the pictures at the top of the README.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

scripts/install-deps.sh --media
cmake --preset release >/dev/null
cmake --build --preset release

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/round.sh" <<'ROUND'
set -euo pipefail
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
capture() { # a press that one of the game's input polls is sure to see
    [ "$1" = gif ] && xdotool keydown Control_L
    hold F12 0.1
    [ "$1" = gif ] && xdotool keyup Control_L
    return 0
}

"$QUINDLE" >game.log 2>&1 &
window=$(xdotool search --sync --name '^Quindle$' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 1

hold a 0.4      # over the block's right-hand columns
hold s 1.2      # down onto the block: the score runs
sleep 1.5
capture png     # before recording, which raylib marks on the screen

capture gif
sleep 0.5
hold d 0.6      # off the block, round and back onto it
hold w 0.6
hold a 0.6
hold s 0.6
sleep 1.5
capture gif
sleep 0.5
hold Escape 0.1
wait
ROUND

(cd "$work" && QUINDLE="$repo/build/release/quindle" \
    xvfb-run -a -s "-screen 0 1280x720x24" bash round.sh)

mkdir -p docs
cp "$work/screenshot000.png" docs/quindle.png
cp "$work/screenrec000.gif" docs/quindle.gif
ls -l docs/quindle.png docs/quindle.gif

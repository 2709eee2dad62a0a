#!/usr/bin/env bash
# A real window driven by real input: starts a virtual X display (Xvfb), runs the app in
# a window on it and plays a short visit with xdotool mouse clicks and key presses (the
# agreement ticked and accepted, bubble wrap opened, three bubbles popped, the back key,
# a second start on the same data folder), then checks the log for what each step must
# leave there. Screenshots of the display land in the output folder.
#
#   scripts/window-check.sh [OUT_DIR] [BUILD_DIR]
#
# Needs Xvfb, xdotool and ImageMagick's import (apt-get install xvfb xdotool imagemagick);
# it is a hand check, not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/window-check}"
bin="${2:-build/default}/calmora"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "window-check: $tool is not installed" >&2; exit 2; }
done
[[ -x "$bin" ]] || { echo "window-check: no $bin (build the default preset first)" >&2; exit 2; }
rm -rf "$out" && mkdir -p "$out"
out="$(cd "$out" && pwd)"

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1400x24 >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display" SDL_AUDIODRIVER=dummy
sleep 1

fail=0
expect() {  # expect LOG TEXT WHAT
  if grep -qF -- "$2" "$1"; then echo "ok   $3"; else echo "FAIL $3 (no \"$2\" in $1)"; fail=1; fi
}

# Starts the app and waits for its window; sets win_x, win_y, win_w, win_h.
start() {  # start LOG
  "$bin" --data-dir "$out/data" --screen 1080x1920 --seed 7 >"$1" 2>&1 &
  app=$!
  local id=""
  for _ in $(seq 50); do
    id="$(xdotool search --name Calmora 2>/dev/null | head -1 || true)"
    [[ -n "$id" ]] && break
    sleep 0.2
  done
  [[ -n "$id" ]] || { echo "FAIL no window appeared"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  sleep 2
}
# A click at a point given as fractions of the window (0,0 top left).
click() {
  xdotool mousemove "$(awk -v a="$win_x" -v w="$win_w" -v f="$1" 'BEGIN{printf "%d", a + w * f}')" \
    "$(awk -v a="$win_y" -v h="$win_h" -v f="$2" 'BEGIN{printf "%d", a + h * f}')" click 1
  sleep "${3:-0.4}"
}
shot() { import -window root "$out/$1.png"; }
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

start "$out/first.log"
shot 01_agreement
click 0.223 0.614          # the box
click 0.5 0.707 6          # continue; the list slides in
shot 02_selection
click 0.312 0.349 4        # bubble wrap
shot 03_sheet
click 0.44 0.52
click 0.56 0.52
click 0.50 0.585 0.8
shot 04_popped
xdotool key Escape         # the back key
sleep 3
shot 05_back
stop
expect "$out/first.log" "Agreement Pop" "first start shows the agreement"
expect "$out/first.log" "scene loaded: BubbleWrap_Scene_1" "a click opens bubble wrap"
changed="$(compare -metric AE "$out/03_sheet.png" "$out/04_popped.png" null: 2>&1 || true)"
if [[ "${changed%% *}" =~ ^[0-9]+$ ]] && (( ${changed%% *} > 2000 )); then
  echo "ok   three clicks pop bubbles ($changed pixels changed)"
else
  echo "FAIL the clicks on the sheet changed nothing ($changed)"
  fail=1
fi
expect "$out/first.log" "Back pressed" "the back key leaves the toy"

start "$out/second.log"
sleep 5                    # the list slides in and scrolls to its top; taps wait for it
shot 06_second_start
click 0.312 0.349 4
shot 07_second_sheet
stop
if grep -qF "Agreement Pop" "$out/second.log"; then
  echo "FAIL the second start asks for the agreement again"
  fail=1
else
  echo "ok   the second start goes straight to the list"
fi
expect "$out/second.log" "scene loaded: BubbleWrap_Scene_1" "the returning user opens bubble wrap"

echo "window-check: screenshots and logs in $out"
exit "$fail"

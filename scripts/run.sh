#!/usr/bin/env bash
# Installs what is missing, builds the app and runs it: in a window where there is a
# display, otherwise the headless demo tour, which writes screenshots to a folder and
# names it in its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target calmora
root="$PWD"
app="$root/build/default/calmora"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${CALMORA_DEMO:-0}" != "1" ]; then
  exec "$app" "$@"
fi
out="$PWD/build/demo"
rm -rf "$out"
mkdir -p "$out"
data="$(mktemp -d)"
(cd "$out" && "$app" --headless --data-dir "$data" --seed 1 --log "$out/demo.log" \
   --script "$root/build/default/assets/demo/tour.script" "$@")
# A second start on the same data folder: the returning user's screens.
(cd "$out" && "$app" --headless --data-dir "$data" --seed 2 --log "$out/demo_returning.log" \
   --script "$root/assets/demo/tour_returning.script" "$@")
rm -rf "$data"
echo "Demo screenshots: $out"

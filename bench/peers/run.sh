#!/usr/bin/env bash
# Calmora side by side with its peers, interleaved and repeated (REPEATS runs each,
# default 10), medians printed:
#   cold start: a returning user's start to the first selection frame and exit, against
#     the floor (bench_peer_bare: a GLES 3 context, one clear) and, where `love` is
#     installed (this script installs it with apt; the test command never does), a
#     LOVE bubble-sheet peer (love_bubbles/, one frame);
#   peak RSS of the same runs;
#   bubble play: 600 frames of a finger sweeping the bubble sheet, cpu seconds (calmora
#     also opens the toy from the selection screen in that run);
#   the play alone: the same run less one that only opens the toy (calmora) or draws one
#     frame (LOVE), in cpu seconds, and per drawn frame (calmora logs the frames it drew;
#     LOVE draws every frame).
# Everything runs on SDL's offscreen driver. Usage: bench/peers/run.sh [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/../.."
repeats="${1:-10}"
scripts/install-deps.sh
if ! command -v love >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends love >/dev/null 2>&1 ||
    echo "peers: love could not be installed; its rows are left out" >&2
fi
cmake --preset default >/dev/null
cmake --build --preset default -j "${CALMORA_JOBS:-$(nproc)}" --target calmora bench_peer_bare >/dev/null
app="$PWD/build/default/calmora"
bare="$PWD/build/default/bench/peers/bench_peer_bare"
peer="$PWD/bench/peers/love_bubbles"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
printf 'wait 1\ntap @Overlay/AgreementPopUp/Card/agreeCheckBox\ntap @Overlay/AgreementPopUp/Card/continueBtn\nwait 6\n' >"$work/accept.script"
printf 'frames 1\n' >"$work/one.script"
printf 'wait 6\ntap @SelectionCanvas/ListViewport/SelectionScreen/BubbleWrap_Scene_1\nwait 3\n' >"$work/open.script"
{
  cat "$work/open.script"
  for i in $(seq 0 9); do
    y=$((300 + i * 150))
    printf 'drag 60 %d 1020 %d 1.0\n' "$y" "$((y + 60))"
  done
} >"$work/play.script"
"$app" --headless --data-dir "$work/data" --script "$work/accept.script" >/dev/null 2>&1
# One run: prints "wall_s max_rss_kib cpu_s".
measure() { /usr/bin/time -f '%e %M %U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1, $2, $3 + $4}'; }
declare -A rows
have_love=0
command -v love >/dev/null 2>&1 && have_love=1
for i in $(seq 1 "$repeats"); do
  rows[app_start]+="$(measure "$app" --headless --data-dir "$work/data" --script "$work/one.script")"$'\n'
  rows[bare_start]+="$(measure "$bare")"$'\n'
  if [ "$have_love" = 1 ]; then
    rows[love_start]+="$(measure love "$peer" 1)"$'\n'
  fi
done
# The frames a run drew, from its log.
drawn() { sed -n 's/.*render: \([0-9]*\) frames drawn.*/\1/p' "$1" | tail -1; }
for i in $(seq 1 "$((repeats < 5 ? repeats : 5))"); do
  rm -f "$work/play.log" "$work/open.log"
  rows[app_play]+="$(measure "$app" --headless --data-dir "$work/data" --script "$work/play.script" --log "$work/play.log") $(drawn "$work/play.log")"$'\n'
  rows[app_open]+="$(measure "$app" --headless --data-dir "$work/data" --script "$work/open.script" --log "$work/open.log") $(drawn "$work/open.log")"$'\n'
  if [ "$have_love" = 1 ]; then
    rows[love_play]+="$(measure love "$peer" 600) 600"$'\n'
    rows[love_one]+="$(measure love "$peer" 1) 1"$'\n'
  fi
done
median() { sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print "-"}'; }
col() { printf '%s' "${rows[$1]:-}" | awk -v c="$2" 'NF {print $c}' | median; }
printf '%-12s %10s %12s %10s\n' run wall_s peak_rss_mib cpu_s
for r in app_start bare_start love_start app_open app_play love_one love_play; do
  [ -n "${rows[$r]:-}" ] || continue
  rss="$(col "$r" 2)"
  printf '%-12s %10s %12s %10s\n' "$r" "$(col "$r" 1)" "$(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}')" "$(col "$r" 3)"
done
# The play alone: the long run less the short run made just after it (a pair shares the
# machine's load): the pair with the median cpu difference, and its drawn frames.
play_only() {  # long short -> "cpu_s drawn"
  paste -d' ' <(printf '%s' "${rows[$1]:-}" | awk 'NF') <(printf '%s' "${rows[$2]:-}" | awk 'NF') |
    awk '{print $3 - $7, $4 - $8}' | sort -g |
    awk '{c[NR] = $1; d[NR] = $2} END {m = int((NR + 1) / 2); if (NR) printf "%.2f %d", c[m], d[m]; else print "0 0"}'
}
app_only="$(play_only app_play app_open)"
echo "bubble play alone (600 frames; the opening run subtracted):"
awk -v a="$app_only" 'BEGIN {split(a, x, " "); printf "  calmora cpu %.2f s, %d frames drawn, %.1f ms cpu per drawn frame, %.2f ms per frame\n", x[1], x[2], (x[2] > 0 ? x[1] * 1000 / x[2] : 0), x[1] * 1000 / 600}'
if [ "$have_love" = 1 ]; then
  love_only="$(play_only love_play love_one)"
  awk -v a="$app_only" -v l="$love_only" 'BEGIN {
    split(a, x, " "); split(l, y, " ");
    printf "  LOVE cpu %.2f s, %d frames drawn, %.1f ms cpu per drawn frame\n", y[1], y[2], (y[2] > 0 ? y[1] * 1000 / y[2] : 0);
    if (y[1] > 0) printf "  ratio calmora / LOVE: cpu %.2f, cpu per drawn frame %.2f\n", x[1] / y[1], ((x[2] > 0 && y[2] > 0) ? (x[1] / x[2]) / (y[1] / y[2]) : 0) }'
fi
# The app on disk: the stripped binary, the staged assets (links followed), the generated
# sprites and sounds, and the font files the app loads (the paths in engine/ui/Font.cpp).
# Target: at most 8 MiB in all.
strip -o "$work/calmora.stripped" "$app"
mib() { awk -v b="$1" 'BEGIN {printf "%.2f", b / 1048576}'; }
bytes() { du -cbL "$@" 2>/dev/null | tail -1 | cut -f1; }
bin_b="$(bytes "$work/calmora.stripped")"
assets_b="$(bytes build/default/assets)"
sounds_b="$(bytes build/default/generated/sounds)"
sprites_b="$(bytes build/default/generated/sprites)"
mapfile -t fonts < <(grep -o '"/usr/share/fonts/[^"]*"' engine/ui/Font.cpp | tr -d '"' | sort -u)
fonts_b="$(bytes "${fonts[@]}")"
total_b=$((bin_b + assets_b + sounds_b + sprites_b + fonts_b))
echo "disk (MiB):"
printf '  %-28s %6s\n' "binary, stripped" "$(mib "$bin_b")" "assets (scenes, catalogue...)" "$(mib "$assets_b")" \
  "generated sounds" "$(mib "$sounds_b")" "generated sprites" "$(mib "$sprites_b")" "fonts (${#fonts[@]} files)" "$(mib "$fonts_b")"
printf '  %-28s %6s  (target 8.00: %s)\n' "total" "$(mib "$total_b")" \
  "$([ "$total_b" -le $((8 * 1048576)) ] && echo met || echo "not met")"

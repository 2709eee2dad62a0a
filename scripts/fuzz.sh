#!/usr/bin/env bash
# Runs every fuzz target for MINUTES minutes (default 10), all at once, each from its
# seed corpus and a work corpus in the build tree. At the end it reports each target's
# executions and findings (crashes, leaks, timeouts, out-of-memory inputs, kept in
# build/asan/fuzz-findings/TARGET/), and merges the inputs that found new coverage into
# the seed corpus, so the corpora grow from what the runs find.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
case "$minutes" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [MINUTES]" >&2; exit 2 ;; esac
scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "${CALMORA_JOBS:-$(nproc)}"
build="$PWD/build/asan"
list="$build/fuzz-targets.txt"
[ -s "$list" ] || { echo "fuzz: no targets listed in $list" >&2; exit 1; }
export CALMORA_ASSETS="$PWD/assets" CALMORA_GENERATED="$build/generated" SDL_VIDEODRIVER=offscreen \
  SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1
pids=()
names=()
while read -r target corpus; do
  [ -n "$target" ] || continue
  name="$(basename "$target")"
  work="$build/fuzz-work/$name"
  findings="$build/fuzz-findings/$name"
  mkdir -p "$work" "$findings"
  (cd "$findings" && "$build/$target" -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=2048 \
     -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/" "$work" $corpus \
     >"$build/fuzz-work/$name.log" 2>&1) &
  pids+=("$!")
  names+=("$name")
done <"$list"
echo "fuzz: ${#names[@]} targets for $minutes minutes each, in parallel"
status=0
for i in "${!pids[@]}"; do wait "${pids[$i]}" || true; done
printf '%-24s %14s %9s\n' target executions findings
while read -r target corpus; do
  [ -n "$target" ] || continue
  name="$(basename "$target")"
  log="$build/fuzz-work/$name.log"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)"
  found="$(find "$build/fuzz-findings/$name" -type f | wc -l)"
  printf '%-24s %14s %9s\n' "$name" "${runs:-?}" "$found"
  [ "$found" -eq 0 ] || status=1
  # Keep what found new coverage: merged into the first seed corpus.
  seed="${corpus%% *}"
  if [ -n "$seed" ] && [ -d "$seed" ]; then
    (cd "$build/fuzz-work" && "$build/$target" -merge=1 -timeout=30 -rss_limit_mb=2048 "$seed" "$build/fuzz-work/$name" \
       >"$build/fuzz-work/$name.merge.log" 2>&1) || echo "fuzz: merging the corpus of $name failed (see $name.merge.log)"
  fi
done <"$list"
exit "$status"

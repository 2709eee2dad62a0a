#!/usr/bin/env bash
# Installs what is missing, builds the default (gcc, optimised) and the asan (clang,
# ASan + UBSan, with the fuzz targets) presets, and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "== format"
scripts/check-format.sh
jobs="${CALMORA_JOBS:-$(nproc)}"
for preset in default asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done
echo "== generated sprites and sounds: the same bytes from both compilers"
diff -rq build/default/generated build/asan/generated
echo "All tests passed in both presets."

#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need; skips what is there.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
      libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libbullet-dev
      libpugixml-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libstb-dev libvorbis-dev libwebp-dev
      fonts-comfortaa fonts-material-design-icons-iconfont fonts-dejavu-core
      libgtest-dev libgmock-dev libbenchmark-dev clang-format)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

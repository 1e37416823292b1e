#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the tools and the
# benchmarks need. Idempotent: it asks apt only for what is missing, and runs
# 'apt-get update' only when something must be installed.
set -euo pipefail

packages=(
  # Toolchain and build.
  build-essential cmake ninja-build ccache pkg-config clang
  # Tests and benchmarks.
  libgtest-dev libgmock-dev libbenchmark-dev
  # Libraries the engine calls.
  zlib1g-dev libsparsehash-dev libssl-dev uuid-dev
  # Archive codecs: LZ4, the LZMA SDK's C sources, and liblzma for test fixtures.
  liblz4-dev lzma-dev liblzma-dev
  # The managed-code runtime's collector.
  libgc-dev
  # OpenGL ES and desktop GL on Mesa through EGL's surfaceless platform, and
  # PNG files for presented frames.
  libegl-dev libgles-dev libgl1-mesa-dri libopengl-dev libpng-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

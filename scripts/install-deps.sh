#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the tools and the
# benchmarks need. Idempotent: it asks apt only for what is missing, and runs
# 'apt-get update' only when something must be installed.
set -euo pipefail

packages=(
  # Toolchain and build; lld links the test programs in a fraction of the
  # default linker's time.
  build-essential cmake ninja-build ccache pkg-config clang lld
  # Tests and benchmarks.
  libgtest-dev libgmock-dev libbenchmark-dev
  # Libraries the engine calls.
  zlib1g-dev libsparsehash-dev libssl-dev uuid-dev
  # The analytics store's database.
  libsqlite3-dev
  # Archive codecs: LZ4, the LZMA SDK's C sources, and liblzma for test fixtures.
  liblz4-dev lzma-dev liblzma-dev
  # The managed-code runtime's collector.
  libgc-dev
  # Images: the resampler and the DXT block compressor (stb headers), the ASTC
  # decoder, PNG and JPEG decoding.
  libstb-dev libastcenc-dev libpng-dev libjpeg62-turbo-dev
  # OpenGL ES and desktop GL on Mesa through EGL's surfaceless platform, and
  # PNG files for presented frames.
  libegl-dev libgles-dev libgl1-mesa-dri libopengl-dev libpng-dev
  # The desktop host's window (SDL2, below, over X11 and the GL layer's
  # window surface), and the X server and input-faking extension its test
  # drives it with.
  libx11-dev xvfb libxtst-dev
  # The audio library stand-in and the desktop host: the sound-device
  # output and the window; the audio library's MPEG and Vorbis decoders,
  # and the MP3 encoder its tests make fixtures with.
  libsdl2-dev
  libmpg123-dev
  libvorbis-dev
  libmp3lame-dev
  # The 2D physics library.
  libbox2d-dev
  # URL loading over HTTP(S); the system-font stand-in's faces (DejaVu, and
  # a CJK fallback: the app's labels draw users' titles from both).
  libcurl4-openssl-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei
  # The download benchmark's peer, the command-line client.
  curl
  # The shader language's scanner and grammar generators.
  flex bison
  # The data builder reads its JSON descriptions; the engine writes its JSON
  # reports with it.
  rapidjson-dev
  # English names of country and language codes for the device's locale and
  # the analytics location info.
  iso-codes
  # The rigid-body physics kit stand-in stands on this (float build).
  libbullet-dev
  # The networking kit stand-in's peer stands on this.
  libenet-dev
  # The media library stand-in: tags, reading, resampling, AAC in M4A; sox is
  # the peer its export benchmark is measured against.
  libtag1-dev libsndfile1-dev libsoxr-dev libavcodec-dev libavformat-dev libavutil-dev
  # The movie player stand-in turns decoded frames into BGRA with this.
  libswscale-dev
  sox libsox-fmt-mp3
)

# Optional tools: a failed install of one of them is reported and skipped.
optional=(
  # The profiler the benchmarks are studied with (perf record / perf report).
  linux-perf
)

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install_optional() {
  local wanted=()
  for p in "${optional[@]}"; do
    is_installed "$p" || wanted+=("$p")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  echo "install-deps: installing optional ${wanted[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${wanted[@]}" ||
    echo "install-deps: optional ${wanted[*]} not installed; continuing"
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  is_installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  # The update is needed only when an optional tool is still missing.
  for p in "${optional[@]}"; do
    if ! is_installed "$p"; then
      $SUDO apt-get update -qq || true
      install_optional
      break
    fi
  done
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_optional

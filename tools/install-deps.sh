#!/usr/bin/env bash
# tools/install-deps.sh: installs the Debian packages the project needs, only those missing.
set -euo pipefail

PACKAGES=(
  # build and tests
  g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lld
  # the runner's own dependencies
  zlib1g-dev libpng-dev libfreetype-dev libjpeg-dev libgif-dev libogg-dev libvorbisidec-dev
  libpcre3-dev libjson-c-dev libzip-dev libbox2d-dev
  # stand-in layers
  libsdl2-dev libepoxy-dev libcurl4-openssl-dev libstb-dev
  # the packer's game manifest
  nlohmann-json3-dev
  # Mesa llvmpipe: a real OpenGL context with no display for the rendering tests
  libgl1-mesa-dri
  # the peer interpreter the bytecode benchmarks compare with
  lua5.4
  # the peer interpreter the script-object benchmarks compare with
  duktape-dev
  # the Ogg Vorbis encoder of the streaming tests
  libvorbis-dev
  # the TrueType font the font tests and the art rasterise
  fonts-dejavu-core
  # the face of the game's text boxes, rasterised by the packer
  fonts-crosextra-carlito
  # a private X server for the dialog window tests, and the X libraries their driver types with
  xvfb libx11-dev libxtst-dev
  # the start loop and window-fit checks ask the X server with xwininfo and xprop, under openbox
  x11-utils openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"

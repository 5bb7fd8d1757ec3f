#!/usr/bin/env bash
# game/assets/make-sounds.sh: regenerates the puzzle's sounds into game/assets/sound/: the effects as WAVE,
# the music encoded once to Ogg Vorbis (the files are committed, so a build needs no encoder).
# Usage: game/assets/make-sounds.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/test}
out=$root/game/assets/sound
if ! command -v oggenc >/dev/null; then
  apt-get install -y vorbis-tools
fi
cmake --build "$build" --target mincery_sounds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/game/assets/mincery_sounds" "$work"
cp "$work"/snd_*.wav "$out/"
for track in msc_menu msc_game; do
  # A fixed stream serial keeps a regenerated file byte for byte the same.
  oggenc --quiet --quality 2 --serial 25 --output "$out/$track.ogg" "$work/$track.wav"
done

#!/usr/bin/env bash
# game/assets/make-art.sh: redraws the puzzle's art into game/assets/art/ (the PNGs are committed, so a
# build needs no drawing). Usage: game/assets/make-art.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/test}
cmake --build "$build" --target mincery_art
"$build/game/assets/mincery_art" "$root/game/assets/art" \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

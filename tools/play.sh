#!/usr/bin/env bash
# tools/play.sh: installs what is missing, builds in release form and starts the puzzle, or with
# "-game FILE" the plain runner on that game data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
BUILD=${BUILD_DIR:-build/play}
PROGRAM=mincery
for arg in "$@"; do
    if [ "$arg" = "-game" ]; then PROGRAM=runner; fi
done
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
cmake --build "$BUILD" --target "$PROGRAM"
exec "$BUILD/bin/$PROGRAM" "$@"

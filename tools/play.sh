#!/usr/bin/env bash
# tools/play.sh: installs what is missing, builds in release form and starts the puzzle, or with
# "-game FILE" the plain runner on that game data.
set -euo pipefail

# The game file is named from where the user stands, before the script moves to the repository.
ARGS=()
PROGRAM=mincery
expect_game=0
for arg in "$@"; do
    if [ "$expect_game" = 1 ] && [ -n "$arg" ] && [ "${arg#/}" = "$arg" ]; then arg="$PWD/$arg"; fi
    expect_game=0
    if [ "$arg" = "-game" ]; then
        PROGRAM=runner
        expect_game=1
    fi
    ARGS+=("$arg")
done
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
BUILD=${BUILD_DIR:-build/play}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
cmake --build "$BUILD" --target "$PROGRAM"
exec "$BUILD/bin/$PROGRAM" "${ARGS[@]}"

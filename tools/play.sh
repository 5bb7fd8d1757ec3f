#!/usr/bin/env bash
# tools/play.sh: installs what is missing, builds the runner in release form and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
BUILD=${BUILD_DIR:-build/play}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF
cmake --build "$BUILD" --target runner
exec "$BUILD/bin/runner" "$@"

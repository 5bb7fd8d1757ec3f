#!/usr/bin/env bash
# tools/run-tests.sh: installs what is missing, builds everything with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
BUILD=${BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_BENCH=ON
cmake --build "$BUILD"

# Every parser of outside input gets a short real fuzzing run (clang, libFuzzer) besides its
# corpus replay below.
FUZZ_RUNS=${FUZZ_RUNS:-30000} FUZZ_SECONDS=${FUZZ_SECONDS:-30} bash tools/fuzz-brief.sh
# No display and no sound card: tests that need them pick SDL's offscreen and dummy drivers.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Tests start from no compiled shaders and leave none in the user's home. A shader loaded from
# Mesa's disk cache also leaves a thread-local block that the leak checker's exit scan trips over.
export MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# tools/run-tests.sh: installs what is missing, builds everything with the sanitizers, fuzzes briefly and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
BUILD=${BUILD_DIR:-build/ci}
# One build serves the tests and the fuzz targets, so the engine compiles once: clang with the
# sanitizers, the engine with libFuzzer's coverage hooks; the tests link without libFuzzer's
# runtime, the fuzz targets with it. Line tables are all the debug information a sanitizer's
# report needs; lld links the sixty-odd programs in a fraction of ld's time.
LINK=-fuse-ld=lld
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DCMAKE_EXE_LINKER_FLAGS=$LINK -DCMAKE_SHARED_LINKER_FLAGS=$LINK -DCMAKE_MODULE_LINKER_FLAGS=$LINK \
  -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=ON -DENGINE_PCH=ON
cmake --build "$BUILD"

# Every parser of outside input gets a short real fuzzing run besides its corpus replay below:
# a fixed number of inputs per target, several targets at once, within a total time.
FUZZ_BUILD_DIR=$BUILD FUZZ_RUNS=${FUZZ_RUNS:-30000} FUZZ_BUDGET=${FUZZ_BUDGET:-600} bash tools/fuzz-brief.sh
# No display and no sound card: tests that need them pick SDL's offscreen and dummy drivers.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Tests start from no compiled shaders and leave none in the user's home. A shader loaded from
# Mesa's disk cache also leaves a thread-local block that the leak checker's exit scan trips over.
export MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

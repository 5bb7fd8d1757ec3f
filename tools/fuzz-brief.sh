#!/usr/bin/env bash
# tools/fuzz-brief.sh: builds the fuzz targets with clang and libFuzzer and runs each briefly on a copy of its seeds.
# Fails when any target crashes or a sanitizer reports; the crashing input is kept in $BUILD/fuzz-artifacts/.
# FUZZ_SECONDS (20) caps the time per target, FUZZ_JOBS (all cores) the build's parallel jobs.
# FUZZ_RUNS, when set, makes the run repeatable: that many inputs from the fixed seed FUZZ_SEED (1),
# so the same tree always fuzzes the same inputs (CI uses it; a time limit alone is a lottery).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD_DIR:-build/fuzz}
SECONDS_PER_TARGET=${FUZZ_SECONDS:-20}
JOBS=${FUZZ_JOBS:-$(nproc)}
REPEATABLE=()
if [ -n "${FUZZ_RUNS:-}" ]; then REPEATABLE=(-runs="$FUZZ_RUNS" -seed="${FUZZ_SEED:-1}"); fi

export CC=clang CXX=clang++
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DENGINE_FUZZ=ON -DENGINE_TESTS=ON -DENGINE_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target fuzz_targets -j "$JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$BUILD/fuzz-artifacts" "$BUILD/fuzz-logs"
failed=()
while read -r binary corpus; do
  [ -n "$binary" ] || continue
  name=$(basename "$binary")
  # New inputs go to a scratch copy: the committed seeds stay as they are.
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  log="$BUILD/fuzz-logs/$name.log"
  echo "fuzzing $name for ${SECONDS_PER_TARGET}s"
  # close_fd_mask=3 silences the decoders' own messages; sanitizer reports still reach the log.
  if "$binary" "$work" "${REPEATABLE[@]}" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=25 -close_fd_mask=3 \
      -artifact_prefix="$BUILD/fuzz-artifacts/$name-" >"$log" 2>&1; then
    tail -n 1 "$log"
  else
    echo "FAILED: $name (log: $log)"
    tail -n 40 "$log"
    failed+=("$name")
  fi
  rm -rf "$work"
done <"$BUILD/fuzz_targets.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "every fuzz target ran clean"

#!/usr/bin/env bash
# tools/fuzz-brief.sh: runs each fuzz target (clang, libFuzzer) briefly on a copy of its seeds, several at once.
# Fails when any target crashes or a sanitizer reports; the crashing input is kept in $BUILD/fuzz-artifacts/.
# FUZZ_BUILD_DIR (build/fuzz) is the tree: one already configured with ENGINE_FUZZ=ON (tools/run-tests.sh's)
# is used as it is, any other is configured for clang first.
# FUZZ_JOBS (all cores) is how many targets fuzz at once, and the build's parallel jobs.
# FUZZ_RUNS, when set, makes the run repeatable: that many inputs per target from the fixed seed FUZZ_SEED (1),
# so the same tree always fuzzes the same inputs (CI uses it; a time limit alone is a lottery).
# FUZZ_BUDGET (600) caps the whole run in seconds: each target may take its share of it (budget x jobs /
# targets), or FUZZ_SECONDS each when that is set. A target that its time stops short of FUZZ_RUNS says so.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD_DIR:-build/fuzz}
JOBS=${FUZZ_JOBS:-$(nproc)}
BUDGET=${FUZZ_BUDGET:-600}
REPEATABLE=()
if [ -n "${FUZZ_RUNS:-}" ]; then REPEATABLE=(-runs="$FUZZ_RUNS" -seed="${FUZZ_SEED:-1}"); fi

if ! grep -q '^ENGINE_FUZZ:BOOL=ON$' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_TESTS=ON -DENGINE_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" --target fuzz_targets -j "$JOBS"

targets=()
while read -r binary corpus; do
  if [ -n "$binary" ]; then targets+=("$binary $corpus"); fi
done <"$BUILD/fuzz_targets.txt"
SECONDS_PER_TARGET=${FUZZ_SECONDS:-$(( BUDGET * JOBS / ${#targets[@]} ))}
if [ "$SECONDS_PER_TARGET" -lt 1 ]; then SECONDS_PER_TARGET=1; fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
# What a target saves goes to a home under the build tree, never the user's.
case "$BUILD" in /*) HOME="$BUILD/fuzz-home" ;; *) HOME="$PWD/$BUILD/fuzz-home" ;; esac
export HOME XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_DATA_HOME"
logs="$BUILD/fuzz-logs"
rm -rf "$logs"
mkdir -p "$BUILD/fuzz-artifacts" "$logs"

# fuzz BINARY CORPUS: one target's run; its log in $logs/NAME.log, "ok" or "failed" in $logs/NAME.result.
fuzz() {
  local binary=$1 corpus=$2 name work
  name=$(basename "$binary")
  # New inputs go to a scratch copy: the committed seeds stay as they are.
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  # close_fd_mask=3 silences the decoders' own messages; sanitizer reports still reach the log.
  if "$binary" "$work" "${REPEATABLE[@]}" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=25 \
      -close_fd_mask=3 -artifact_prefix="$BUILD/fuzz-artifacts/$name-" >"$logs/$name.log" 2>&1; then
    echo ok >"$logs/$name.result"
  else
    echo failed >"$logs/$name.result"
  fi
  rm -rf "$work"
}

echo "fuzzing ${#targets[@]} targets, $JOBS at once, up to ${SECONDS_PER_TARGET}s each"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  # shellcheck disable=SC2086 # "binary corpus"
  fuzz $target &
done
wait

# Reported in the list's order, so that two runs of one tree read alike.
failed=()
for target in "${targets[@]}"; do
  name=$(basename "${target%% *}")
  log="$logs/$name.log"
  if [ "$(cat "$logs/$name.result" 2>/dev/null)" = ok ]; then
    echo "$name: $(tail -n 1 "$log")"
    if [ -n "${FUZZ_RUNS:-}" ] && ! grep -q "^Done $FUZZ_RUNS runs" "$log"; then
      echo "  $name stopped at its ${SECONDS_PER_TARGET}s before $FUZZ_RUNS runs: this run is not repeatable"
    fi
  else
    echo "FAILED: $name (log: $log)"
    tail -n 40 "$log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "every fuzz target ran clean"

#!/usr/bin/env bash
# tools/window-starts.sh [-n STARTS] [-load JOBS] [-wm] [PROGRAM [ARGS...]]: starts the game again and
# again on a private X server and asks the server, each time, whether the game's window is mapped
# and viewable. Prints one line per failed start and a summary; exits 1 when any start got no
# window. PROGRAM defaults to build/play/bin/mincery. -load runs JOBS busy loops beside it; -wm
# runs openbox on the server. Each start ends with SIGTERM once its window is seen.
set -euo pipefail
cd "$(dirname "$0")/.."

STARTS=200
LOAD=0
WM=0
while [ $# -gt 0 ]; do
    case "$1" in
        -n) STARTS=$2; shift 2 ;;
        -load) LOAD=$2; shift 2 ;;
        -wm) WM=1; shift ;;
        *) break ;;
    esac
done
PROGRAM=${1:-build/play/bin/mincery}
[ $# -gt 0 ] && shift
ARGS=("$@")
CAPTION="Made with Lumora: Atelox"

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# The server picks a free display and writes its number on the descriptor.
exec 5>"$WORK/display"
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
exec 5>&-
until [ -s "$WORK/display" ]; do
    kill -0 "${PIDS[0]}" 2>/dev/null || { echo "Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$WORK/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir -p "$HOME"
if [ "$WM" = 1 ]; then
    openbox >"$WORK/openbox.log" 2>&1 &
    PIDS+=($!)
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done
fi
for _ in $(seq 1 "$LOAD"); do
    (while :; do :; done) &
    PIDS+=($!)
done

# The id of a viewable top-level window with the game's caption, or nothing.
viewable_window() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F "\"$CAPTION\"" | awk '{print $1}'); do
        if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
            echo "$id"
            return
        fi
    done
}

ok=0
failed=0
for i in $(seq 1 "$STARTS"); do
    "$PROGRAM" "${ARGS[@]}" >"$WORK/run.log" 2>&1 &
    game=$!
    seen=""
    # Only a guard against a game that runs on unseen: a start is judged by what the server says.
    deadline=$((SECONDS + 60))
    while kill -0 "$game" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        seen=$(viewable_window)
        [ -n "$seen" ] && break
        sleep 0.02
    done
    if [ -n "$seen" ]; then
        kill -TERM "$game" 2>/dev/null || true
        wait "$game" 2>/dev/null || true
        ok=$((ok + 1))
    else
        kill -KILL "$game" 2>/dev/null || true
        status=0
        wait "$game" 2>/dev/null || status=$?
        failed=$((failed + 1))
        echo "start $i: no window (status $status): $(tail -n 3 "$WORK/run.log" | tr '\n' ' ')"
    fi
done
echo "starts: $STARTS, with a window: $ok, without: $failed, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$failed" = 0 ]

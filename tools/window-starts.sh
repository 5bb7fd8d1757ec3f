#!/usr/bin/env bash
# tools/window-starts.sh [-n STARTS] [-load JOBS] [-screen WxH] [-fit] [PROGRAM [ARGS...]]: starts the
# game again and again on a private X server and asks the server, each time, whether the game's
# window is mapped and viewable. Prints one line per failed start and a summary; exits 1 when any
# start failed. PROGRAM defaults to build/play/bin/mincery. -load runs JOBS busy loops beside it;
# -screen sets the server's screen (1920x1080); -fit runs openbox on the server and also waits, per
# start, for the whole decorated window (its frame from _NET_FRAME_EXTENTS) to lie on the screen.
# Each start ends with SIGTERM once its window is seen (and fits).
set -euo pipefail
cd "$(dirname "$0")/.."

STARTS=200
LOAD=0
FIT=0
SCREEN=1920x1080
while [ $# -gt 0 ]; do
    case "$1" in
        -n) STARTS=$2; shift 2 ;;
        -load) LOAD=$2; shift 2 ;;
        -screen) SCREEN=$2; shift 2 ;;
        -fit) FIT=1; shift ;;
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
Xvfb -displayfd 5 -screen 0 "${SCREEN}x24" -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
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
if [ "$FIT" = 1 ]; then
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

# Whether the window's frame lies wholly on the screen: the client's place and size, grown by the
# frame extents the window manager published (none yet: not known to fit).
frame_on_screen() {
    local info extents x y w h l r t b
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ')
    [ -n "$extents" ] || return 1
    IFS=, read -r l r t b <<<"$extents"
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/^  Width/ {print $2}' <<<"$info")
    h=$(awk '/^  Height/ {print $2}' <<<"$info")
    LAST_FRAME="$((x - l)),$((y - t)) $((w + l + r))x$((h + t + b))"
    [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le "${SCREEN%x*}" ] && [ $((y + h + b)) -le "${SCREEN#*x}" ]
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
    if [ -n "$seen" ] && [ "$FIT" = 1 ]; then
        LAST_FRAME=""
        until frame_on_screen "$seen"; do
            if ! kill -0 "$game" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
                echo "start $i: the window's frame ($LAST_FRAME) is not on the ${SCREEN} screen"
                seen=""
                break
            fi
            sleep 0.05
        done
        [ -n "$seen" ] && echo "start $i: frame $LAST_FRAME on ${SCREEN}"
    fi
    if [ -n "$seen" ]; then
        kill -TERM "$game" 2>/dev/null || true
        wait "$game" 2>/dev/null || true
        ok=$((ok + 1))
    else
        kill -KILL "$game" 2>/dev/null || true
        status=0
        wait "$game" 2>/dev/null || status=$?
        failed=$((failed + 1))
        echo "start $i: failed (status $status): $(grep -iE "fail|error|refused|driver" "$WORK/run.log" | head -n 5 | tr '\n' ' ')"
    fi
done
echo "starts: $STARTS, with a window: $ok, without: $failed, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$failed" = 0 ]

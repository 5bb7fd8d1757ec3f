// bench/level_scene.cpp: the game at its busiest frame (see busiest_level.h), then its own main loop at the
// room speed until the process is ended; peer_frame_bench measures it from outside.
#include "bench/busiest_level.h"

int main() {
    if (!Bench_StartBusiestLevel("level_scene")) return 1;
    MainLoop.frameWaitOn = true;
    Runner_MainLoop();
    return 0;
}

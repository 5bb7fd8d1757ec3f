// game/mincery_main.cpp: the puzzle program: the runner with the compiled game and its data linked in.
#include "core/compiled_code.h"
#include "runner/game_loader.h"
#include "runner/startup.h"

int main(int argc, char** argv) {
    CompiledCodeInitRoutine = CompiledCode_InitDescriptor;
    return Runner_Main(argc, argv);
}

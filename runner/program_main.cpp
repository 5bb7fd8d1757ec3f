// runner/program_main.cpp: the runner program without compiled code: it plays the game data it is given.
#include "runner/startup.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }

// core/runner_globals.cpp: the run-state globals.
#include "core/runner_globals.h"

RunnerGlobalsData RunnerGlobals;

// graphics/window_state.cpp: the main window's state record.
#include "graphics/window_state.h"

WindowStateData Window_State;

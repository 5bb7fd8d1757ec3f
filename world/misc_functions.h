// world/misc_functions.h: the miscellaneous family of built-ins and the game routines it holds.
#pragma once

#include <cstdint>

#include "graphics/debug_overlay.h"  // DebugOverlay_Flags

struct RValue;
class CInstance;

// Registers the family from its table; the order is binding (a row's position is its id).
void RegisterMiscFunctions();

// A negative speed is refused with an error; 0 lets the clock follow real time. Type 0: frames per
// second; 1: microseconds per frame; others change nothing.
void GameSpeed_Set(double value, int32_t type);
// 0 while the clock has no fixed rate.
double GameSpeed_Get(int32_t type);
// Writes a message to the debug console in pieces the console takes.
void Debug_WriteMessage(const char* text);
// Runs a debug command named by its first characters.
void Debug_Command(const char* text);

#define MISC_ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
MISC_ROUTINE(F_AlarmSet);
MISC_ROUTINE(F_AlarmGet);
MISC_ROUTINE(F_GameSetSpeed);
MISC_ROUTINE(F_GameGetSpeed);
MISC_ROUTINE(F_ShowDebugMessage);
// The script call stack of the running bytecode as a one-row array of texts, innermost first.
MISC_ROUTINE(F_DebugGetCallstack);
MISC_ROUTINE(F_ShowDebugOverlay);
MISC_ROUTINE(F_DebugEvent);
#undef MISC_ROUTINE

// net/debugger/debug_watch.h: watch expressions and breakpoint conditions: the debugger's bytecode, linked to our ids and run in the interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DebugReader;
class DebugWriter;
struct RValue;

// The instruction that ends the debugger's code: `ret.v`, so the value on top is the result.
constexpr uint32_t kWatchEndWord = 0x9C050000u;

// One compiled expression after linking.
struct DebugWatchCode {
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
};

// Reads an entry from the text on (a watch entry after its id, or a whole condition blob) and
// applies its patches. False when the entry is cut short, a patch would land outside the code or
// off a word boundary, or a name does not resolve: nothing of it runs then.
bool Debug_LinkWatch(DebugReader& request, DebugWatchCode* out);
// Runs linked code in the paused frame's context (or the placeholder instance's); result becomes
// its value, or the string "Unable to evaluate" when it failed.
void Debug_RunWatch(const DebugWatchCode& watch, RValue* result);
// Links and runs a condition blob; false when it could not be linked or run.
bool Debug_EvaluateCondition(const uint8_t* blob, int32_t length, double* value);
// Sub-command 10: u32 count, then per watch its id and its value.
void Debug_WriteWatches(DebugReader& request, DebugWriter& reply);
// Deletes the placeholder instance (the link is closing).
void Debug_FreeWatchPlaceholder();

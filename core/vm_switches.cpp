// core/vm_switches.cpp: the run switches of the code runner and the "debug_event" commands that set them.
#include "core/vm_switches.h"

#include <cstring>

VMSwitchesData VM_Switches;

namespace {

// Each command is known by its first `length` characters.
struct SwitchCommand {
    const char* text;
    size_t length;
    bool VMSwitchesData::*field;
    bool value;
};

constexpr SwitchCommand kCommands[] = {
    {"VMTraceOn", 9, &VMSwitchesData::vmTrace, true},
    {"VMTraceOff", 10, &VMSwitchesData::vmTrace, false},
    {"VMBadRefsIgnore", 15, &VMSwitchesData::ignoreBadRefs, true},
    {"VMBadRefsCrash", 14, &VMSwitchesData::ignoreBadRefs, false},
    {"MultithreadGCOn", 15, &VMSwitchesData::multithreadGC, true},
    {"MultithreadGCOff", 15, &VMSwitchesData::multithreadGC, false},
};

}  // namespace

bool VMSwitches_Command(const char* text) {
    for (const SwitchCommand& c : kCommands) {
        if (std::strncmp(text, c.text, c.length) == 0) {
            VM_Switches.*c.field = c.value;
            return true;
        }
    }
    return false;
}

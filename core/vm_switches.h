// core/vm_switches.h: the run switches of the code runner, set by the command line, the options file and "debug_event".
#pragma once

struct VMSwitchesData {
    bool trace = false;          // "-trace" or the options file's "Trace": each script run and call is printed
    bool vmTrace = false;        // "-vmtrace", "VMTraceOn": object bases keep the call stack of their creation
    bool ignoreBadRefs = false;  // "VMBadRefsIgnore": a property access on no object yields undefined, stores nothing
    bool multithreadGC = false;  // "MultithreadGCOn": kept; the collector runs on the main thread either way
};
extern VMSwitchesData VM_Switches;

// Each command of "debug_event" that sets a switch; false when the text names none of them.
bool VMSwitches_Command(const char* text);

// tests/net/debugger_fuzz.cpp: fuzz target for the debugger's request packets and its watch and condition code (linking and running).
#include <cstddef>
#include <cstdint>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/runner_settings.h"
#include "net/debugger/debug_commands.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_link.h"
#include "net/debugger/debug_watch.h"
#include "vm/vm_interpreter.h"

// First byte 0: the rest is one request packet; 1: the rest is a breakpoint condition blob.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        RunnerHeadless = true;
        LaunchedGameMode = true;  // a fatal report ends the run, not the process
        CompiledCodeMode = false;
        VM_InstallHooks();
        Debug_InstallHooks();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > (1 << 20)) return 0;
    const uint8_t* rest = data + 1;
    const int32_t length = int32_t(size - 1);
    if (data[0] == 1) {
        double value = 0.0;
        Debug_EvaluateCondition(rest, length, &value);
    } else {
        DebugWriter reply;
        Debug_HandlePacket(rest, length, reply);
    }
    // Nothing carries over to the next input.
    Debug_Close();
    Error_ResetState();
    return 0;
}

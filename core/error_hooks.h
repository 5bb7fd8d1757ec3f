// core/error_hooks.h: what the error report asks of the layers above it. The runner fills the table at
// start-up (Runner_InstallHooks); until then each entry does nothing observable.
#pragma once

#include <string>

struct ErrorHooks {
    // Names for the report's heading.
    const char* (*objectName)(int index) = [](int) { return "<undefined>"; };
    const char* (*timeLineName)(int index) = [](int) { return "<undefined>"; };
    std::string (*eventName)(int type, int number) = [](int, int) { return std::string(); };
    // The modal error dialog; true when the user chose to abort. mayContinue false: abort is the only choice.
    bool (*showDialog)(const char* text, bool mayContinue) = [](const char*, bool) { return false; };
    // Called once before a fatal report ends the process: the run's resources (voices, threads,
    // servers, buffers) are released as an orderly end releases them.
    void (*beforeExit)() = [] {};
};
extern ErrorHooks Error_Hooks;

// core/console.cpp: TConsole, TErrStreamConsole and DummyConsole, and the three console pointers.
#include "core/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/runner_settings.h"

namespace {
TConsole OutputConsoleInstance(TConsole::kOutputLog);
TConsole DebugConsoleInstance(TConsole::kDebugLog);
DummyConsole StartupConsoleInstance;

std::string LogFiles[2];

// Version-2 games write CR LF pairs of their own; standard output gets plain line ends.
void WriteNormalisedLineEnds(const char* text) {
    std::string copy;
    copy.reserve(std::strlen(text));
    for (const char* p = text; *p; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            copy.push_back('\n');
            ++p;
        } else {
            copy.push_back(*p);
        }
    }
    std::fputs(copy.c_str(), stdout);
}
}  // namespace

ConsoleHooks Console_Hooks;
tagIConsole* const OutputConsole = &OutputConsoleInstance;
tagIConsole* const DebugConsole = &DebugConsoleInstance;
tagIConsole* const StartupConsole = &StartupConsoleInstance;

bool tagIConsole::Ready(int, int) { return true; }

void Console_SetLogFile(TConsole::LogKind kind, const char* path) { LogFiles[kind] = path ? path : ""; }

void Console_EnableStartupOutput(bool on) { StartupConsoleInstance.writesAsDebugConsole = on; }

void TConsole::OutputV(const char* format, va_list args) {
    if (!format) return;
    const bool toStdout = !RunnerHeadless;
    if (toStdout && !GameVersion2Mode) {
        va_list copy;
        va_copy(copy, args);
        std::vfprintf(stdout, format, copy);
        va_end(copy);
    }
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    Console_Hooks.toDebugger(buffer);
    const std::string& file = LogFiles[logKind];
    if (!file.empty()) {
        if (FILE* f = std::fopen(file.c_str(), "a+")) {
            std::fputs(buffer, f);
            std::fclose(f);
        }
    }
    if (toStdout && GameVersion2Mode) WriteNormalisedLineEnds(buffer);
    std::fflush(stdout);
}

void TConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void DummyConsole::Output(const char* format, ...) {
    if (!writesAsDebugConsole) return;
    va_list args;
    va_start(args, format);
    DebugConsoleInstance.OutputV(format, args);
    va_end(args);
}

TErrStreamConsole::TErrStreamConsole() : capacity(102400) {
    text = static_cast<char*>(MemoryManager_Alloc(capacity, "VM_Exec", __LINE__, false));
    text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(text); }

void TErrStreamConsole::Output(const char* format, ...) {
    // Shared scratch: reports are built on the main thread only.
    static char scratch[16384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    size_t used = std::strlen(text);
    size_t added = std::strlen(scratch);
    if (used + added + 2 >= capacity) {
        capacity += added + 1024;
        text = static_cast<char*>(MemoryManager_Realloc(text, capacity, "VM_Exec", __LINE__));
    }
    std::memcpy(text + used, scratch, added + 1);
}

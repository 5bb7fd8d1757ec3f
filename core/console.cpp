// core/console.cpp: TConsole, TErrStreamConsole and DummyConsole, and the three console pointers.
#include "core/console.h"

#include <cstdint>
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

// Each log file is opened at its first line and kept open; a file that cannot be opened is not
// tried again until a new path is set.
struct LogFile {
    std::string path;
    FILE* file = nullptr;
    bool failed = false;
};
LogFile LogFiles[2];

void CloseLog(LogFile& log) {
    if (log.file) std::fclose(log.file);
    log.file = nullptr;
    log.failed = false;
}

void WriteLog(LogFile& log, const std::string& text) {
    if (log.path.empty() || log.failed) return;
    if (!log.file) {
        log.file = std::fopen(log.path.c_str(), "a");
        if (!log.file) {
            log.failed = true;
            return;
        }
    }
    std::fputs(text.c_str(), log.file);
    // Flushed with each line so that a crash loses none of them.
    std::fflush(log.file);
}

std::string FormatV(const char* format, va_list args) {
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return "";
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(n));
    return text;
}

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
// Control bytes other than line ends and tabs, written as \xNN.
std::string EscapeControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = uint8_t(text[i]);
        // C1 controls in UTF-8 (C2 80..C2 9F) start escape sequences on some terminals too.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F || c1) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            if (c1) {
                std::snprintf(escaped, sizeof escaped, "\\x%02X", uint8_t(text[++i]));
                out += escaped;
            }
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}
}  // namespace

ConsoleHooks Console_Hooks;
tagIConsole* const OutputConsole = &OutputConsoleInstance;
tagIConsole* const DebugConsole = &DebugConsoleInstance;
tagIConsole* const StartupConsole = &StartupConsoleInstance;

bool tagIConsole::Ready(int, int) { return true; }

void Console_SetLogFile(TConsole::LogKind kind, const char* path) {
    CloseLog(LogFiles[kind]);
    LogFiles[kind].path = path ? path : "";
}



void Console_EnableStartupOutput(bool on) { StartupConsoleInstance.writesAsDebugConsole = on; }

void TConsole::OutputV(const char* format, va_list args) {
    if (!format) return;
    // Text from game data may hold control bytes: none reaches a terminal, the debugger or a log.
    const std::string text = EscapeControls(FormatV(format, args));
    const bool toStdout = !RunnerHeadless;
    if (toStdout && !LayerMode) std::fputs(text.c_str(), stdout);
    Console_Hooks.toDebugger(text.c_str());
    WriteLog(LogFiles[logKind], text);
    if (toStdout && LayerMode) WriteNormalisedLineEnds(text.c_str());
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

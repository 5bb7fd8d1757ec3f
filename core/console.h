// core/console.h: the console objects every diagnostic line goes through.
#pragma once

#include <cstdarg>
#include <cstddef>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Ready(int a, int b);
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Prints to standard output (not when headless), to a connected remote debugger and to its log file.
class TConsole : public tagIConsole {
public:
    enum LogKind : unsigned char { kOutputLog = 0, kDebugLog = 1 };
    explicit TConsole(LogKind kind) : logKind(kind) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);

private:
    unsigned char logKind;
};

// Collects its output in one growing text (memory-manager block).
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* Text() const { return text; }

private:
    char* text;
    size_t capacity;
};

// Silent, until "-debugoutput" makes it write as the debug console does.
class DummyConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool writesAsDebugConsole = false;
};

extern tagIConsole* const OutputConsole;   // script messages, error reports; log file from "-output"
extern tagIConsole* const DebugConsole;    // engine diagnostics; log file from "-debugoutput"
extern tagIConsole* const StartupConsole;  // start-up, loading and registration lines

// Log files of the two TConsoles; null or empty turns the file off.
// The file the console appends its lines to (null or "": none); it is opened at the first line
// and stays open until another path is set.
void Console_SetLogFile(TConsole::LogKind kind, const char* path);
// "-debugoutput": the start-up console writes from now on as the debug console does.
void Console_EnableStartupOutput(bool on);

// What the consoles ask of the remote debugger link above them; the runner fills it at start-up.
struct ConsoleHooks {
    // Forwards a finished line while a debugger is attached.
    void (*toDebugger)(const char* text) = [](const char*) {};
};
extern ConsoleHooks Console_Hooks;

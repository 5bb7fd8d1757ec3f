// runner/crash_filter.cpp: the crash report of headless runs, on fault signals.
#include "runner/crash_filter.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

#include "core/error_report.h"
#include "core/stack_trace.h"
#include "core/vm_running.h"

namespace {

// Fault signals and the exception codes they are reported with.
struct SignalCode {
    int signalNumber;
    uint32_t exceptionCode;
};
constexpr SignalCode kSignalCodes[] = {
    {SIGSEGV, 0xC0000005u},  // access violation
    {SIGBUS, 0xC0000005u},
    {SIGFPE, 0xC0000094u},   // integer divide by zero
    {SIGILL, 0xC000001Du},   // illegal instruction
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// The actions the filter replaced, by the order of kSignalCodes.
struct sigaction PreviousActions[std::size(kSignalCodes)];

void OnFaultSignal(int signalNumber, siginfo_t* info, void* context) {
    // The process is lost already: the report uses ordinary output, which is not signal-safe but
    // is what a crash report needs.
    if (kUnderSanitizer) {
        // The sanitizer's own handler (installed before ours) gets the fault after our report, so
        // the fault reaches the sanitizer's report instead of hiding behind status 1.
        for (size_t i = 0; i < std::size(kSignalCodes); ++i) {
            const struct sigaction& previous = PreviousActions[i];
            if (kSignalCodes[i].signalNumber != signalNumber) continue;
            const bool handled = (previous.sa_flags & SA_SIGINFO) ? previous.sa_sigaction != nullptr
                                                                  : previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN;
            if (!handled) break;
            CrashFilter_PrintFrames();
            if (previous.sa_flags & SA_SIGINFO) {
                previous.sa_sigaction(signalNumber, info, context);
            } else {
                previous.sa_handler(signalNumber);
            }
            _exit(1);
        }
    }
    Platform_CrashFilter(CrashFilter_ExceptionCode(signalNumber), info ? info->si_addr : nullptr);
}

}  // namespace

uint32_t CrashFilter_ExceptionCode(int signalNumber) {
    for (const SignalCode& row : kSignalCodes) {
        if (row.signalNumber == signalNumber) return row.exceptionCode;
    }
    return 0xC0000005u;
}

void Platform_InstallCrashFilter() {
    struct sigaction action {};
    action.sa_sigaction = OnFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignalCodes); ++i) sigaction(kSignalCodes[i].signalNumber, &action, &PreviousActions[i]);
}

void CrashFilter_PrintFrames() {
    std::printf("\nException detected during headless!\n");
    std::printf("Quill stack frame is!\n");
    for (const StackTraceRecord* r = StackTrace_Innermost(); r; r = r->previous) {
        if (r->line >= 0) std::printf("%s:%d\n", r->functionName ? r->functionName : "", int(r->line));
        else std::printf("%s\n", r->functionName ? r->functionName : "");
    }
    VMRunningInfo running{};
    if (VM_GetRunningInfo(&running) && running.codeName) {
        std::printf("Failing function is\n");
        std::printf("%s\n", running.codeName);
    }
    std::fflush(stdout);
}

void Platform_CrashFilter(uint32_t exceptionCode, const void* address) {
    CrashFilter_PrintFrames();
    char text[128];
    std::snprintf(text, sizeof text, "Exception happened code=%08x address=%p", unsigned(exceptionCode), address);
    Error_BuildReport(text, 0);
    std::fflush(nullptr);
    _exit(1);
}

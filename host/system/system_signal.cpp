// host/system/system_signal.cpp: termination signals end a start-up at once and become a quit request once the game runs.
#include "host/system/system_signal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t Deferred = 0;
volatile std::sig_atomic_t Requested = 0;

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

void OnTermination(int signalNumber) {
    // A second signal before the first was taken: the game is not coming back to its loop (a script
    // that never ends), and the process ends as it would by default.
    if (Deferred && !Requested) {
        Requested = 1;
        return;
    }
    // Nothing of the run is worth saving yet: the signal ends the process as it would by default,
    // once this handler returns and the signal is unblocked.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void System_InstallTerminationHandler() {
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kTerminationSignals) sigaction(signalNumber, &action, nullptr);
}

void System_DeferTermination(bool defer) { Deferred = defer ? 1 : 0; }

bool System_TakeTerminationRequest() {
    if (!Requested) return false;
    Requested = 0;
    return true;
}

bool System_TerminationPending() { return Requested != 0; }

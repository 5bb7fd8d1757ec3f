// runner/thread.h: CThread, a worker thread with a stop request that its routine polls.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/mutex.h"

class CThread;
// The thread's body; its result becomes the thread's exit code.
using ThreadRoutine = int32_t (*)(CThread* thread);

// Priority kinds of Start. Any other value keeps the default priority.
constexpr int kThreadPriorityBelowNormal = 0;
constexpr int kThreadPriorityNormal = 1;
constexpr int kThreadPriorityTimeCritical = 2;

// The owner starts the thread, and stops it with Stop (or by deleting the object), which joins it:
// no thread outlives its CThread.
class CThread {
public:
    CThread();
    // Stops and joins a thread that is still there.
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Runs routine(this) on a new thread. False, with LastError set and running false, when the
    // system cannot create it, or (EBUSY) while a thread started earlier has not been joined.
    bool Start(ThreadRoutine routine, void* data, int priorityKind);
    // Waits for the routine to return; at once when no thread was started or it is joined already.
    void Wait();
    // Sets the stop request under "TermMutex", then waits.
    void Stop();
    void RequestStop();
    // Read under "TermMutex"; a looping routine checks it between rounds.
    bool StopRequested();

    bool IsRunning() const { return running.load(); }
    void* UserData() const { return userData; }
    // The system error code of the last failed Start; 0 when none failed.
    uint32_t LastError() const { return lastError; }
    // The routine's result, once it has returned.
    int32_t ExitCode() const { return exitCode.load(); }

private:
    static void Entry(CThread* self, int priorityKind);

    std::thread handle;
    uint32_t lastError = 0;
    bool stopRequest = false;  // guarded by stopLock
    std::atomic<bool> running{false};
    std::atomic<int32_t> exitCode{0};
    void* userData = nullptr;  // not owned
    ThreadRoutine routine = nullptr;
    Mutex stopLock{"TermMutex"};
};

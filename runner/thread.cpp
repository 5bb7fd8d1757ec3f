// runner/thread.cpp: CThread over std::thread; priority kinds become the thread's nice value.
#include "runner/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <iterator>
#include <system_error>

namespace {
// Nice offsets from the starting thread's value, per priority kind. Raising priority needs
// privileges; without them the thread silently keeps the default, which only costs latency.
constexpr int kNiceOffsetByKind[] = {
    5,    // below normal
    0,    // normal
    -10,  // time-critical
};

void ApplyPriority(int priorityKind) {
    if (priorityKind < 0 || priorityKind >= int(std::size(kNiceOffsetByKind))) return;
    const int offset = kNiceOffsetByKind[priorityKind];
    if (offset == 0) return;
    // On Linux the nice value belongs to each thread; gettid names this one only.
    const id_t self = id_t(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno != 0) return;
    setpriority(PRIO_PROCESS, self, current + offset);
}
}  // namespace

CThread::CThread() = default;

CThread::~CThread() { Stop(); }

bool CThread::Start(ThreadRoutine newRoutine, void* data, int priorityKind) {
    if (handle.joinable()) {
        lastError = EBUSY;
        return false;
    }
    {
        MutexGuard guard(stopLock);
        stopRequest = false;
    }
    userData = data;
    routine = newRoutine;
    exitCode.store(0);
    running.store(true);
    try {
        handle = std::thread(Entry, this, priorityKind);
    } catch (const std::system_error& failure) {
        lastError = uint32_t(failure.code().value());
        running.store(false);
        return false;
    }
    return true;
}

void CThread::Entry(CThread* self, int priorityKind) {
    ApplyPriority(priorityKind);
    self->exitCode.store(self->routine(self));
    self->running.store(false);
}

void CThread::Wait() {
    if (!handle.joinable()) return;
    assert(handle.get_id() != std::this_thread::get_id() && "a thread cannot wait for itself");
    handle.join();
}

void CThread::RequestStop() {
    MutexGuard guard(stopLock);
    stopRequest = true;
}

void CThread::Stop() {
    if (!handle.joinable()) return;
    RequestStop();
    Wait();
}

bool CThread::StopRequested() {
    MutexGuard guard(stopLock);
    return stopRequest;
}

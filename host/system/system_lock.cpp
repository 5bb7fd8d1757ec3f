// host/system/system_lock.cpp: named recursive locks over std::recursive_mutex, and the process-wide barrier.
#include "host/system/system.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

struct SystemLock {
    std::recursive_mutex mutex;
};

SystemLock* SystemLock_Create(const char* /*name*/) { return new SystemLock(); }

void SystemLock_Destroy(SystemLock* lock) { delete lock; }

void SystemLock_Enter(SystemLock* lock) { lock->mutex.lock(); }

void SystemLock_Leave(SystemLock* lock) { lock->mutex.unlock(); }

namespace {

long Membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }

}  // namespace

bool SystemLock_ProcessBarrierReady() {
    // The expedited form interrupts only the processors running this process's threads; it must be
    // registered for once per process.
    static const bool ready = [] {
        const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
               Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    }();
    return ready;
}

void SystemLock_ProcessBarrier() {
    // Registered by SystemLock_ProcessBarrierReady, which every user asks first; a lock that relies on
    // the barrier cannot go on without it.
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0) {
        std::fputs("SystemLock_ProcessBarrier: membarrier failed\n", stderr);
        std::abort();
    }
}

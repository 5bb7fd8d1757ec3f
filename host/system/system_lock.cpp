// host/system/system_lock.cpp: named recursive locks over std::recursive_mutex.
#include "host/system/system.h"

#include <mutex>

struct SystemLock {
    std::recursive_mutex mutex;
};

SystemLock* SystemLock_Create(const char* /*name*/) { return new SystemLock(); }

void SystemLock_Destroy(SystemLock* lock) { delete lock; }

void SystemLock_Enter(SystemLock* lock) { lock->mutex.lock(); }

void SystemLock_Leave(SystemLock* lock) { lock->mutex.unlock(); }

// core/mutex.cpp: Mutex over the host's recursive lock.
#include "core/mutex.h"

#include "host/system/system.h"

#include <cassert>

Mutex::~Mutex() {
    if (section) SystemLock_Destroy(section);
}

void Mutex::Init(const char* name) {
    if (!section) section = SystemLock_Create(name);
}

bool Mutex::Lock() {
    assert(section && "Mutex used before Init");
    SystemLock_Enter(section);
    return true;
}

void Mutex::Unlock() {
    assert(section && "Mutex used before Init");
    SystemLock_Leave(section);
}

// core/mutex.cpp: Mutex over the host's recursive lock.
#include "core/mutex.h"

#include "host/system/system.h"

Mutex::~Mutex() {
    if (section) SystemLock_Destroy(section);
}

void Mutex::Init(const char* name) {
    if (!section) section = SystemLock_Create(name);
}

// core/mutex.cpp: Mutex over the host's recursive lock, and the favoured thread's way around it.
#include "core/mutex.h"

#include "host/system/system.h"

Mutex::~Mutex() {
    if (section) SystemLock_Destroy(section);
}

void Mutex::Init(const char* name) {
    if (!section) section = SystemLock_Create(name);
}

bool Mutex::FavourThisThread() {
    assert(section && "Mutex used before Init");
    if (favoured || !SystemLock_ProcessBarrierReady()) return favoured == Mutex_ThreadTag();
    favoured = Mutex_ThreadTag();
    return true;
}

void Mutex::FavouredBackOff() {
    // An other thread is in or waiting: drop the flag it may be waiting on and queue at the section.
    favouredInside.store(0, std::memory_order_release);
    favouredInside.notify_all();
    SystemLock_Enter(section);
}

void Mutex::WakeOthers() { favouredInside.notify_all(); }

void Mutex::OtherLock() {
    const void* me = Mutex_ThreadTag();
    if (sectionOwner.load(std::memory_order_relaxed) == me) {
        ++sectionDepth;
        return;
    }
    othersIn.fetch_add(1, std::memory_order_seq_cst);
    // After the barrier the favoured thread either sees othersIn and backs off, or its raised flag
    // is visible here.
    SystemLock_ProcessBarrier();
    for (uint32_t inside; (inside = favouredInside.load(std::memory_order_acquire)) != 0;) favouredInside.wait(inside, std::memory_order_acquire);
    SystemLock_Enter(section);
    sectionOwner.store(me, std::memory_order_relaxed);
    sectionDepth = 1;
}

void Mutex::OtherUnlock() {
    if (--sectionDepth > 0) return;
    sectionOwner.store(nullptr, std::memory_order_relaxed);
    SystemLock_Leave(section);
    // Only once the section is left: the favoured thread enters without it as soon as this is 0.
    othersIn.fetch_sub(1, std::memory_order_release);
}

// core/script_callbacks.cpp: the script-callback queue; no queue exists, so a frame's drain is empty.
#include "core/script_callbacks.h"

#include "core/mutex.h"

Mutex& ScriptCallbacks_Lock() {
    static Mutex lock("comsquillcallbacks");
    return lock;
}

// The queue would be a ds_queue named by an index that stays -1 ("no queue"): nothing in this
// program creates it, so the drain only takes and releases the lock.
// TODO: once the data-structure library has ds_queue and something creates this queue, drain it
// here under the lock: entries are {script index, argument count n, n arguments}; a value that is
// not a real or is negative is dropped; each script runs with no self or other, and an error it
// leaves is reported as non-fatal.
void RunQueuedScriptCallbacks() { MutexGuard guard(ScriptCallbacks_Lock()); }

// library/script_callbacks.h: the queue through which worker threads hand script calls to the main thread.
#pragma once

#include <cstdint>

class Mutex;

// "comsquillcallbacks", created on first use; a producer holds it while it fills the queue.
Mutex& ScriptCallbacks_Lock();

// The ds_queue of pending calls, -1 for none. An entry is a real script index, a real argument
// count n, then n argument values. Nothing in this program makes the queue; a producer that does
// sets the id under the lock.
extern int32_t ScriptCallbackQueue;

// Called once per frame by the asynchronous-result pass, under the lock: runs every queued call
// with no self or other; a leading value that is not a real, or is negative, is dropped. An error
// that a call leaves is reported as non-fatal.
void RunQueuedScriptCallbacks();

// core/script_callbacks.h: the queue through which worker threads hand script calls to the main thread.
#pragma once

class Mutex;

// "comsquillcallbacks", created on first use; a producer holds it while it fills the queue.
Mutex& ScriptCallbacks_Lock();

// Called once per frame by the asynchronous-result pass. Takes and releases the lock; there is no
// queue to drain (see the .cpp).
void RunQueuedScriptCallbacks();

// library/script_callbacks.cpp: the script-callback queue and its per-frame drain.
#include "library/script_callbacks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/code.h"
#include "core/error_report.h"
#include "core/mutex.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_tables.h"

// Hands script calls queued elsewhere to the script engine one at a time. The drain takes the
// lock, then reads flat entries from the ds_queue whose id is held here: script index, argument
// count, arguments. It keeps the lock while each script runs, and stops when the queue is empty or
// no longer exists.
int32_t ScriptCallbackQueue = -1;

Mutex& ScriptCallbacks_Lock() {
    static Mutex lock("comsquillcallbacks");
    return lock;
}

void RunQueuedScriptCallbacks() {
    MutexGuard guard(ScriptCallbacks_Lock());
    if (ScriptCallbackQueue == -1) return;
    std::vector<RValue> args;
    // Each call is looked up again: a script may destroy the queue.
    while (CDS_Queue* queue = DsQueues.Get(ScriptCallbackQueue)) {
        const RValue* head = queue->Dequeue();
        if (!head) break;
        // The negated test also drops a NaN, which `real < 0` would let through.
        if (head->Kind() != kKindNumber || !(head->real >= 0)) continue;
        const int32_t script = head->real < 2147483647.0 ? int32_t(head->real) : 2147483647;
        const RValue* countValue = queue->Dequeue();
        const double wanted = countValue && countValue->Kind() == kKindNumber ? std::trunc(countValue->real) : 0;
        // The count came from another thread: no more values are taken than the queue holds.
        const int32_t count = wanted > 0 ? int32_t(std::min<double>(wanted, queue->Size())) : 0;
        args.assign(size_t(count), RValue{});
        for (RValue& arg : args) {
            RValue_SetUndefined(&arg);
            // The count never exceeds Size(), so Dequeue has an entry to give and needs no null
            // check.
            arg.CopyFrom(*queue->Dequeue());
        }
        RValue result;
        RValue_SetUndefined(&result);
        // Cleared first so that an error left over from earlier work is not reported against this
        // call.
        ErrorState.codeError = false;
        Script_Run(script, nullptr, nullptr, count, &result, args.data());
        if (ErrorState.codeError) {
            Error_BuildReport(Code_PendingErrorText(), 0);
            ErrorState.codeError = false;
        }
        RValue_FreeIfNeeded(&result);
        for (RValue& arg : args) RValue_FreeIfNeeded(&arg);
    }
}

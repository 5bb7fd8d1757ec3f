// sound/mixer/al_source.cpp: making and deleting sources, their states, and their buffer queues.
#include <new>

#include "core/memory_manager.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/al_records.h"

namespace {

bool Contains(const ALuint* ids, ALsizei count, ALuint id) {
    for (ALsizei i = 0; i < count; ++i) {
        if (ids[i] == id) return true;
    }
    return false;
}

// Overwrites the source's next link, so a recycled source must be taken off the free list before
// it is passed in.
void AppendSource(ALCcontext_struct* context, ALsource_struct* source) {
    source->next = nullptr;
    source->previous = context->lastSource;
    if (context->lastSource) {
        context->lastSource->next = source;
    } else {
        context->firstSource = source;
    }
    context->lastSource = source;
}

// A missing neighbour means the source was at that end, and the context's own pointer is moved
// instead. Removing B from A, B, C leaves A.next = C and C.previous = A. The source's links are
// null afterwards, so its old next cannot be followed.
void UnlinkSource(ALCcontext_struct* context, ALsource_struct* source) {
    (source->previous ? source->previous->next : context->firstSource) = source->next;
    (source->next ? source->next->previous : context->lastSource) = source->previous;
    source->next = source->previous = nullptr;
}

}  // namespace

// Searches live sources only: the id of a deleted source finds nothing until alGenSources brings
// that record back.
ALsource_struct* AlContext_FindSource(ALCcontext_struct* context, ALuint id) {
    for (ALsource_struct* s = context->firstSource; s; s = s->next) {
        if (s->id == id) return s;
    }
    return nullptr;
}

void alGenSources(ALsizei count, ALuint* ids) {
    AlcLock lock;
    if (!lock.context || count <= 0) return;
    if (!ids) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    ALCcontext_struct* context = lock.context;
    for (ALsizei i = 0; i < count; ++i) {
        // A deleted source comes back with its id and fields as they were.
        ALsource_struct* source = context->freeSources;
        if (source) {
            // Must happen before AppendSource, which clears next and would lose the rest of the
            // free list. The source deleted last comes back first.
            context->freeSources = source->next;
        } else {
            source = new (MemoryManager_Alloc(sizeof(ALsource_struct), "VxOpenAL", __LINE__, true)) ALsource_struct();
            // Only a new record draws an id. Recycled ones keep theirs, so no two records share
            // one.
            source->id = context->nextSourceId++;
        }
        AppendSource(context, source);
        ids[i] = source->id;
    }
}

void alDeleteSources(ALsizei count, const ALuint* ids) {
    AlcLock lock;
    if (!lock.context || count <= 0 || !ids) return;
    ALCcontext_struct* context = lock.context;
    ALsource_struct* s = context->firstSource;
    while (s) {
        if (!Contains(ids, count, s->id)) {
            s = s->next;
            continue;
        }
        // The record is kept, along with its currentBuffer, which is why alDeleteBuffers searches
        // the free list too.
        UnlinkSource(context, s);
        s->next = context->freeSources;
        context->freeSources = s;
        // The source's next link now leads into the free list, so the walk starts again from the
        // head of the live list. It ends because each restart follows the removal of one source.
        s = context->firstSource;
    }
}

void alSourcePlay(ALuint id) {
    AlcLock lock;
    if (!lock.context) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) return;
    // Read before the state is overwritten, since the rewind below depends on it.
    const ALenum previous = source->state;
    source->state = AL_PLAYING;
    // Replaces whatever alSourceSetListenerMask set earlier, so a mask for one source has to be
    // set after it is started.
    source->listenerMask = lock.context->listenerMask;
    source->startTime = AudioFrameTime;
    source->justStarted = 1;
    source->delayedFrames = 0;
    // Only a paused source resumes where it was. From any other state, playing included, it starts
    // again at frame 0, which also discards an offset set beforehand.
    if (previous != AL_PAUSED) {
        source->bufferPosition = 0;
        source->fraction = 0;
    }
}

void alSourcePause(ALuint id) {
    AlcLock lock;
    if (!lock.context) return;
    if (ALsource_struct* source = AlContext_FindSource(lock.context, id)) source->state = AL_PAUSED;
}

void alSourceStop(ALuint id) {
    AlcLock lock;
    if (!lock.context) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) return;
    // The position stays until the next play.
    source->state = AL_STOPPED;
    // Counts the whole queue as processed, so that alSourceUnqueueBuffers will hand back all of
    // it: with 3 queued and 1 processed, the count becomes 3.
    source->processedCount = source->queuedCount;
}

void alSourceSetListenerMask(ALuint id, uint32_t mask) {
    AlcLock lock;
    if (!lock.context) return;
    if (ALsource_struct* source = AlContext_FindSource(lock.context, id)) source->listenerMask = mask;
}

void alSourceQueueBuffers(ALuint id, ALsizei count, const ALuint* bufferIds) {
    AlcLock lock;
    if (!lock.context || count <= 0 || !bufferIds) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) return;
    for (ALsizei i = 0; i < count; ++i) {
        if (bufferIds[i] == 0) continue;
        ALbuffer_struct* buffer = AlContext_FindBuffer(lock.context, bufferIds[i]);
        if (!buffer) continue;
        // The queue links live in the buffer: a second queue would tangle both lists.
        if (buffer->flags & kBufferQueued) {
            // The rest of the list is still queued. An id given twice in one call also ends up
            // here the second time, because its first turn raised the flag.
            AlContext_SetError(lock.context, AL_INVALID_OPERATION);
            continue;
        }
        buffer->queueNext = nullptr;
        // The old tail becomes the new buffer's predecessor, so this must be read before queueLast
        // moves on.
        buffer->queuePrevious = source->queueLast;
        (source->queueLast ? source->queueLast->queueNext : source->queueFirst) = buffer;
        source->queueLast = buffer;
        buffer->flags |= kBufferQueued;
        ++source->queuedCount;
        if (!buffer->fetcher) AlBuffer_ReportUnmixable(buffer);
    }
    // Done once the links are in place, and only for a source without a current buffer; one that
    // has a buffer keeps it and its position.
    if (!source->currentBuffer) source->currentBuffer = source->queueFirst;
}

void alSourceUnqueueBuffers(ALuint id, ALsizei count, ALuint* bufferIds) {
    AlcLock lock;
    if (!lock.context || count <= 0) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) {
        AlContext_SetError(lock.context, AL_INVALID_NAME);
        return;
    }
    // Refused whole rather than in part: asking for 3 when 2 are processed removes none and writes
    // no ids.
    if (!bufferIds || count > source->processedCount) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    for (ALsizei i = 0; i < count && source->queueFirst; ++i) {
        ALbuffer_struct* buffer = source->queueFirst;
        source->queueFirst = buffer->queueNext;
        (source->queueFirst ? source->queueFirst->queuePrevious : source->queueLast) = nullptr;
        buffer->queueNext = buffer->queuePrevious = nullptr;
        // From here the buffer may join another queue, or be deleted if no source has it as its
        // current buffer.
        buffer->flags &= ~kBufferQueued;
        bufferIds[i] = buffer->id;
        // A source must not keep pointing at a buffer that has left its queue. The next
        // alSourceQueueBuffers sets currentBuffer to the queue's head again.
        if (source->currentBuffer == buffer) source->currentBuffer = nullptr;
        --source->queuedCount;
        --source->processedCount;
    }
}

// sound/mixer/al_buffer.cpp: buffers: sample data of one format and rate that sources play.
#include <new>

#include "core/console.h"
#include "core/memory_manager.h"
#include "sound/mixer/al_format.h"
#include "sound/mixer/al_records.h"
#include "sound/mixer/alu.h"

namespace {

// Deletion walks the context's list and asks this for each record, so an unknown id or one listed
// twice in ids has no extra effect.
bool Contains(const ALuint* ids, ALsizei count, ALuint id) {
    for (ALsizei i = 0; i < count; ++i) {
        if (ids[i] == id) return true;
    }
    return false;
}

// A buffer is held while it sits in a queue or is the current buffer of a source, deleted ones
// included: they come back from the free list with their fields as they were.
bool IsHeld(const ALCcontext_struct* context, const ALbuffer_struct* buffer) {
    // The flag answers for a queue of any source. The walks below are for buffers attached with
    // AL_BUFFER, which sets currentBuffer without raising the flag.
    if (buffer->flags & kBufferQueued) return true;
    for (const ALsource_struct* s = context->firstSource; s; s = s->next) {
        if (s->currentBuffer == buffer) return true;
    }
    for (const ALsource_struct* s = context->freeSources; s; s = s->next) {
        if (s->currentBuffer == buffer) return true;
    }
    return false;
}

// The cast is needed because data is const for the caller's sake. Flag and pointer are cleared
// together, so a second call frees nothing and data set later starts out as the caller's.
void ReleaseData(ALbuffer_struct* buffer) {
    if (buffer->flags & kBufferOwnsData) MemoryManager_Free(const_cast<void*>(buffer->data));
    buffer->flags &= ~kBufferOwnsData;
    buffer->data = nullptr;
}

}  // namespace

// Ids count up from 1, so id 0 finds nothing.
ALbuffer_struct* AlContext_FindBuffer(ALCcontext_struct* context, ALuint id) {
    for (ALbuffer_struct* b = context->firstBuffer; b; b = b->next) {
        if (b->id == id) return b;
    }
    return nullptr;
}

// Neither the context's list nor a queue is touched here: alDeleteBuffers unlinks the record
// first.
void AlBuffer_Free(ALbuffer_struct* buffer) {
    ReleaseData(buffer);
    // The record was built by placement new in a memory-manager block, so its destructor, which
    // releases the name string, has to be run by hand before the block goes.
    buffer->~ALbuffer_struct();
    MemoryManager_Free(buffer);
}

void AlBuffer_ReportUnmixable(const ALbuffer_struct* buffer) {
    // A buffer that was never given data has format 0, which is in no table row, and prints as 0
    // channels and 0 bytes.
    const AlFormatInfo info = AlFormat_Info(buffer->format);
    DebugConsole->Output("no mixing function for %d source channels %d source bytes\n", info.channels,
                         info.bytesPerSample);
}

void alGenBuffers(ALsizei count, ALuint* ids) {
    AlcLock lock;
    if (!lock.context || count <= 0) return;
    if (!ids) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    ALCcontext_struct* context = lock.context;
    for (ALsizei i = 0; i < count; ++i) {
        auto* buffer = new (MemoryManager_Alloc(sizeof(ALbuffer_struct), "VxOpenAL", __LINE__, true)) ALbuffer_struct();
        // Unlike sources, deleted buffer records are not recycled: after ids 1 and 2, deleting 2
        // still makes the next one 3.
        buffer->id = context->nextBufferId++;
        // Appending at the tail: previous is taken from lastBuffer before that moves on, and in an
        // empty list the new record becomes firstBuffer as well.
        buffer->previous = context->lastBuffer;
        (context->lastBuffer ? context->lastBuffer->next : context->firstBuffer) = buffer;
        context->lastBuffer = buffer;
        ids[i] = buffer->id;
    }
}

bool alIsBuffer(ALuint id) {
    AlcLock lock;
    return lock.context && id != 0 && AlContext_FindBuffer(lock.context, id);
}

void alBufferData(ALuint id, ALenum format, const void* data, ALsizei bytes, ALsizei frequency) {
    AlcLock lock;
    if (!lock.context) return;
    ALbuffer_struct* buffer = AlContext_FindBuffer(lock.context, id);
    if (!buffer) {
        AlContext_SetError(lock.context, AL_INVALID_NAME);
        return;
    }
    // All the checks come before ReleaseData, so a refused call leaves the buffer with its old
    // data and layout.
    if (bytes <= 0 || buffer->useCount != 0 || !data) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    // This has to precede the remainder below: an unknown format has 0 channels and 0 bytes, and
    // the frame size would then divide by zero.
    if (!AlFormat_IsBufferFormat(format)) {
        AlContext_SetError(lock.context, AL_INVALID_ENUM);
        return;
    }
    const AlFormatInfo info = AlFormat_Info(format);
    // For AL_FORMAT_STEREO16 this is 2 × 2 = 4, so 4096 bytes make 1024 frames, while 4098 bytes
    // leave half a frame and are refused.
    const int32_t frameSize = info.channels * info.bytesPerSample;
    if (bytes % frameSize != 0) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    // New data is the caller's again, whatever the buffer owned before.
    ReleaseData(buffer);
    buffer->data = data;
    buffer->size = bytes;
    buffer->format = format;
    buffer->frequency = frequency;
    buffer->givenFormat = format;
    buffer->givenSize = bytes;
    buffer->frameSize = frameSize;
    buffer->loopStart = 0;
    buffer->frameCount = bytes / frameSize;
    // The choice depends only on channels and sample size. A null result is not an error here; it
    // is reported when the buffer is attached or queued.
    buffer->fetcher = Alu_ChooseFetcher(info.channels, info.bytesPerSample);
}

void alBufferTakeData(ALuint id) {
    AlcLock lock;
    if (!lock.context) return;
    // Call this after alBufferData, which clears the flag through ReleaseData. Nothing is freed
    // now, only when the data is replaced or the buffer deleted.
    if (ALbuffer_struct* buffer = AlContext_FindBuffer(lock.context, id)) buffer->flags |= kBufferOwnsData;
}

void alBufferSetName(ALuint id, const char* name) {
    AlcLock lock;
    if (!lock.context) return;
    // Assigning a null pointer to a std::string is undefined, so null becomes an empty name.
    if (ALbuffer_struct* buffer = AlContext_FindBuffer(lock.context, id)) buffer->name = name ? name : "";
}

void alGetBufferi(ALuint id, ALenum parameter, ALint* out) {
    AlcLock lock;
    if (!lock.context) return;
    const ALbuffer_struct* buffer = AlContext_FindBuffer(lock.context, id);
    if (!buffer) {
        AlContext_SetError(lock.context, AL_INVALID_NAME);
        return;
    }
    if (!out) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    // Bits and channels are derived from the format, so a buffer without data answers 0 to both.
    const AlFormatInfo info = AlFormat_Info(buffer->format);
    switch (parameter) {
        case AL_FREQUENCY: *out = buffer->frequency; return;
        case AL_BITS: *out = info.bytesPerSample * 8; return;
        case AL_CHANNELS: *out = info.channels; return;
        case AL_SIZE: *out = buffer->size; return;
        default: AlContext_SetError(lock.context, AL_INVALID_ENUM); return;
    }
}

void alDeleteBuffers(ALsizei count, const ALuint* ids) {
    AlcLock lock;
    if (!lock.context || count <= 0 || !ids) return;
    ALCcontext_struct* context = lock.context;
    // A source would go on reading a freed buffer: refuse the whole call before freeing any.
    for (ALbuffer_struct* b = context->firstBuffer; b; b = b->next) {
        // The test covers just the buffers the second pass would free. With ids {3, 5} and 5
        // queued, 3 survives too; a buffer whose useCount is not 0 is passed over rather than
        // refused.
        if (Contains(ids, count, b->id) && b->useCount == 0 && IsHeld(context, b)) {
            AlContext_SetError(context, AL_INVALID_OPERATION);
            return;
        }
    }
    ALbuffer_struct* b = context->firstBuffer;
    while (b) {
        // Read before the record may be freed, since b->next is gone afterwards.
        ALbuffer_struct* next = b->next;
        if (Contains(ids, count, b->id) && b->useCount == 0) {
            (b->previous ? b->previous->next : context->firstBuffer) = b->next;
            (b->next ? b->next->previous : context->lastBuffer) = b->previous;
            AlBuffer_Free(b);
        }
        b = next;
    }
}

// sound/mixer/al_listener.cpp: the listener of the current context and its distance model.
#include "sound/mixer/al_records.h"

void alDistanceModel(ALenum model) {
    AlcLock lock;
    if (!lock.context) return;
    // The six models have consecutive values, 0xD001 to 0xD006, so a range test covers them; 0
    // lies outside the range and is let through by itself.
    if (model != 0 && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_CLAMPED)) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    lock.context->distanceModel = model;
}

void alSetListenerMask(uint32_t mask) {
    AlcLock lock;
    // Sources pick this up at their next alSourcePlay; those already playing keep the mask they
    // have.
    if (lock.context) lock.context->listenerMask = mask;
}

void alListenerf(ALenum parameter, ALfloat value) {
    AlcLock lock;
    if (!lock.context) return;
    if (parameter != AL_GAIN) {
        AlContext_SetError(lock.context, AL_INVALID_ENUM);
        return;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values. There is no upper limit.
    if (!(value >= 0.0f)) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    lock.context->listenerGain = value;
}

void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z) {
    AlcLock lock;
    if (!lock.context) return;
    // Picking the array first lets one null check refuse an unknown parameter before anything is
    // written.
    float* vector = parameter == AL_POSITION   ? lock.context->listenerPosition
                    : parameter == AL_VELOCITY ? lock.context->listenerVelocity
                                               : nullptr;
    if (!vector) {
        AlContext_SetError(lock.context, AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alListenerfv(ALenum parameter, const ALfloat* values) {
    // Held across the calls below, which take the lock again.
    AlcLock lock;
    if (!lock.context) return;
    if (!values) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return;
    }
    // The parameter decides how many floats are read: three for position or velocity, one for
    // gain, six for orientation. The caller must supply that many, as the length cannot be
    // checked.
    switch (parameter) {
        case AL_POSITION:
        case AL_VELOCITY:
            alListener3f(parameter, values[0], values[1], values[2]);
            return;
        case AL_GAIN:
            alListenerf(parameter, values[0]);
            return;
        case AL_ORIENTATION:
            // The "at" vector comes first and "up" second: for i = 1, values[1] goes to
            // listenerAt[1] and values[4] to listenerUp[1]. Both are stored as given, without
            // normalising.
            for (int i = 0; i < 3; ++i) {
                lock.context->listenerAt[i] = values[i];
                lock.context->listenerUp[i] = values[3 + i];
            }
            return;
        default:
            AlContext_SetError(lock.context, AL_INVALID_ENUM);
            return;
    }
}

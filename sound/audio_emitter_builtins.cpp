// sound/audio_emitter_builtins.cpp: the emitter, listener, falloff and listener-mask built-ins; under
// "-noaudio" each returns at once and leaves its result as the caller prepared it.
#include "sound/audio_emitter_builtins.h"

#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "sound/audio_emitter.h"
#include "sound/audio_flags.h"
#include "sound/audio_listener.h"
#include "sound/audio_voice.h"

namespace {

// Adapts script calls to the audio engine: a built-in reads its arguments by position, hands them
// to one engine routine and, where there is a value to return, writes it to the result as a real.
// The small readers here fix how an argument is converted: signed integers for ids, unsigned ones
// for masks, floats for measures. The argument count is not looked at, so the caller must supply
// as many arguments as are read.
int32_t Int(const RValue* args, int i) { return Argument_GetInt32(args, i); }
// Read unsigned so that a mask can use all 32 bits, the top one included.
uint32_t Mask(const RValue* args, int i) { return Argument_GetUInt32(args, i); }
// Fetches a real and narrows it to the float the engine takes, whereas Float below asks for a
// float directly.
float Real(const RValue* args, int i) { return float(Argument_GetReal(args, i)); }
float Float(const RValue* args, int i) { return Argument_GetFloat(args, i); }

// One component of an emitter's position (0..2) or velocity (3..5).
void EmitterComponent(RValue* result, const RValue* args, int component) {
    // Tested here because the six getters that call this do not test it themselves.
    if (AudioDisabled) return;
    // Needs no initial values: the engine getters write all three components, zeros for an unknown
    // id.
    float v[3];
    if (component < 3) {
        Audio_EmitterGetPosition(Int(args, 0), &v[0], &v[1], &v[2]);
    } else {
        Audio_EmitterGetVelocity(Int(args, 0), &v[0], &v[1], &v[2]);
    }
    // The remainder picks the axis in either group: component 4 reads the velocity, and 4 % 3 = 1
    // gives vy.
    RValue_AssignReal(result, v[component % 3]);
}

}  // namespace

void F_AudioPlaySoundOn(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_PlaySoundOn(Int(args, 0), Int(args, 1), Int(args, 2), Real(args, 3)));
}

void F_AudioPlaySoundAt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Nine arguments in the routine's own order; only 0 and 7 are read as integers.
    RValue_AssignReal(result, Audio_PlaySoundAt(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                                Real(args, 5), Real(args, 6), Int(args, 7), Real(args, 8)));
}

void F_AudioEmitterCreate(RValue* result, CInstance*, CInstance*, int, RValue*) {
    if (AudioDisabled) return;
    // The -1 that Audio_CreateEmitter returns while the new engine is off reaches the script as a
    // number like any id.
    RValue_AssignReal(result, Audio_CreateEmitter());
}

// Leaves the result untouched, as do the other built-ins whose result parameter has no name.
void F_AudioEmitterFree(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_FreeEmitter(Int(args, 0));
}

void F_AudioEmitterExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Gives 1 only for an active emitter, so a freed id reads 0 until its slot is reused.
    RValue_AssignReal(result, Audio_EmitterExists(Int(args, 0)) ? 1.0 : 0.0);
}

void F_AudioEmitterPosition(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Attached sources move on the next Audio_UpdateEmitters pass, not during this call.
    Audio_EmitterSetPosition(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

void F_AudioEmitterVelocity(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_EmitterSetVelocity(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

void F_AudioEmitterGain(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // A negative gain is dropped by Audio_EmitterSetGain, which keeps the earlier value.
    Audio_EmitterSetGain(Int(args, 0), Real(args, 1));
}

void F_AudioEmitterPitch(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Unlike gain, a new pitch is applied at once to the sources already playing on the emitter.
    Audio_EmitterSetPitch(Int(args, 0), Float(args, 1));
}

void F_AudioEmitterFalloff(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // The order is reference distance, maximum distance, then rolloff factor.
    Audio_EmitterFalloff(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

void F_AudioEmitterGetGain(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_EmitterGetGain(Int(args, 0)));
}

void F_AudioEmitterGetPitch(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // An unknown emitter reads as pitch 1, not 0 as its gain does.
    RValue_AssignReal(result, Audio_EmitterGetPitch(Int(args, 0)));
}

// Components 0 to 2 select the position's x, y and z.
void F_AudioEmitterGetX(RValue* result, CInstance*, CInstance*, int, RValue* args) { EmitterComponent(result, args, 0); }
void F_AudioEmitterGetY(RValue* result, CInstance*, CInstance*, int, RValue* args) { EmitterComponent(result, args, 1); }
void F_AudioEmitterGetZ(RValue* result, CInstance*, CInstance*, int, RValue* args) { EmitterComponent(result, args, 2); }
// Components 3 to 5 select the velocity's x, y and z.
void F_AudioEmitterGetVx(RValue* result, CInstance*, CInstance*, int, RValue* args) { EmitterComponent(result, args, 3); }
void F_AudioEmitterGetVy(RValue* result, CInstance*, CInstance*, int, RValue* args) { EmitterComponent(result, args, 4); }
void F_AudioEmitterGetVz(RValue* result, CInstance*, CInstance*, int, RValue* args) { EmitterComponent(result, args, 5); }

void F_AudioEmitterGetListenerMask(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_EmitterGetListenerMask(Int(args, 0)));
}

void F_AudioEmitterSetListenerMask(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Voices already attached keep the mask they copied; only voices added later take this one.
    Audio_EmitterSetListenerMask(Int(args, 0), Mask(args, 1));
}

void F_AudioFalloffSetModel(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_SetFalloffModel(Int(args, 0));
}

void F_AudioListenerPosition(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Fixed to listener 0, so the coordinates start at argument 0. F_AudioListenerSetPosition
    // takes the listener index first, which shifts them by one.
    Audio_ListenerSetPosition(0, Real(args, 0), Real(args, 1), Real(args, 2));
}

void F_AudioListenerVelocity(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_ListenerSetVelocity(0, Real(args, 0), Real(args, 1), Real(args, 2));
}

void F_AudioListenerOrientation(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Two triples for listener 0, in arguments 0 to 2 and 3 to 5.
    Audio_ListenerSetOrientation(0, Real(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                 Real(args, 5));
}

void F_AudioListenerSetPosition(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_ListenerSetPosition(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

void F_AudioListenerSetVelocity(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_ListenerSetVelocity(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

void F_AudioListenerSetOrientation(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // With the listener index in front, the two triples sit in arguments 1 to 3 and 4 to 6.
    Audio_ListenerSetOrientation(Int(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                 Real(args, 5), Real(args, 6));
}

void F_AudioListenerGetData(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_ListenerGetData(Int(args, 0)));
}

void F_AudioMasterGain(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // The short form for listener 0; F_AudioSetMasterGain takes the listener index as well.
    Audio_SetMasterGain(0, Real(args, 0));
}

void F_AudioSetMasterGain(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_SetMasterGain(Int(args, 0), Real(args, 1));
}

void F_AudioGetMasterGain(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_GetMasterGain(Int(args, 0)));
}

void F_AudioSoundGetListenerMask(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // Reads the voice's own mask, which may differ from that of its emitter once either has been
    // changed.
    RValue_AssignReal(result, Audio_GetVoiceListenerMask(Int(args, 0)));
}

void F_AudioSoundSetListenerMask(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    Audio_SetVoiceListenerMask(Int(args, 0), Mask(args, 1));
}

void F_AudioGetListenerMask(RValue* result, CInstance*, CInstance*, int, RValue*) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_GetListenerMask());
}

void F_AudioSetListenerMask(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    // The mask is argument 0 here, whereas the emitter and sound forms put an id before it.
    Audio_SetListenerMask(Mask(args, 0));
}

void F_AudioGetListenerCount(RValue* result, CInstance*, CInstance*, int, RValue*) {
    if (AudioDisabled) return;
    // Reads no arguments, so it can be called with an empty list.
    RValue_AssignReal(result, Audio_GetListenerCount());
}

void F_AudioGetListenerInfo(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (AudioDisabled) return;
    RValue_AssignReal(result, Audio_GetListenerInfo(Int(args, 0)));
}

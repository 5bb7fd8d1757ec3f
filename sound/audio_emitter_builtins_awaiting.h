// sound/audio_emitter_builtins_awaiting.h: the emitter, listener, falloff and mask built-ins until their routines land.
#pragma once

// Declares the same built-ins as sound/audio_emitter_builtins.h, through a macro that spells out
// their shared signature once. Including both headers is harmless, because C++ lets a function be
// declared again with an identical type.
struct RValue;
class CInstance;

// Keep this parameter list equal to the definitions: a change made here alone would declare
// separate overloads that have no body, which shows up only when linking. The macro carries no
// semicolon, so each use adds its own, and it stays defined after this header.
#define AUDIO_EMITTER_ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
AUDIO_EMITTER_ROUTINE(F_AudioListenerPosition);
AUDIO_EMITTER_ROUTINE(F_AudioListenerVelocity);
AUDIO_EMITTER_ROUTINE(F_AudioListenerOrientation);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterPosition);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterVelocity);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterCreate);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterFree);
AUDIO_EMITTER_ROUTINE(F_AudioPlaySoundOn);
AUDIO_EMITTER_ROUTINE(F_AudioPlaySoundAt);
AUDIO_EMITTER_ROUTINE(F_AudioFalloffSetModel);
AUDIO_EMITTER_ROUTINE(F_AudioMasterGain);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterExists);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGain);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterPitch);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterFalloff);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetGain);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetPitch);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetX);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetY);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetZ);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetVx);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetVy);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetVz);
AUDIO_EMITTER_ROUTINE(F_AudioListenerSetPosition);
AUDIO_EMITTER_ROUTINE(F_AudioListenerSetVelocity);
AUDIO_EMITTER_ROUTINE(F_AudioListenerSetOrientation);
AUDIO_EMITTER_ROUTINE(F_AudioListenerGetData);
AUDIO_EMITTER_ROUTINE(F_AudioSetMasterGain);
AUDIO_EMITTER_ROUTINE(F_AudioGetMasterGain);
AUDIO_EMITTER_ROUTINE(F_AudioSoundGetListenerMask);
AUDIO_EMITTER_ROUTINE(F_AudioSoundSetListenerMask);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterGetListenerMask);
AUDIO_EMITTER_ROUTINE(F_AudioEmitterSetListenerMask);
AUDIO_EMITTER_ROUTINE(F_AudioGetListenerMask);
AUDIO_EMITTER_ROUTINE(F_AudioSetListenerMask);
AUDIO_EMITTER_ROUTINE(F_AudioGetListenerInfo);
AUDIO_EMITTER_ROUTINE(F_AudioGetListenerCount);

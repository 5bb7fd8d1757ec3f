// sound/audio_emitter_builtins.h: the audio built-ins over emitters, the listener, falloff and listener masks,
// and positional playing. The sound family's table registers them.
#pragma once

// Declares audio functions that scripts call through one shared signature, which lets a single
// table hold them all. A call receives a slot for its result, two instances, an argument count and
// the arguments; a value comes back only through the result slot. The definitions use neither the
// instances nor the count, so the arguments each function reads must be present. The two types are
// only forward declared, since pointers to them need no more.
struct RValue;
class CInstance;

// Reads four arguments: three integers, then a real.
void F_AudioPlaySoundOn(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads nine arguments: an integer, six reals, an integer and a real.
void F_AudioPlaySoundAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads no arguments and returns the new id, or -1 when the new engine is off.
void F_AudioEmitterCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads the id, then x, y and z; an id outside the table is ignored.
void F_AudioEmitterPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterPitch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterFalloff(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns 0 for an id outside the table, where the pitch getter below returns 1.
void F_AudioEmitterGetGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetPitch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The position and velocity getters read only the id and return 0 when it is outside the table.
void F_AudioEmitterGetX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetZ(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetVx(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetVy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetVz(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterGetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioEmitterSetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioFalloffSetModel(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The three forms without "Set" act on listener 0 and take no index.
void F_AudioListenerPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioListenerVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioListenerOrientation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The "Set" forms take the listener index as argument 0, with the values after it.
void F_AudioListenerSetPosition(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioListenerSetVelocity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioListenerSetOrientation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioListenerGetData(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes only a gain and applies it to listener 0.
void F_AudioMasterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioSetMasterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioGetMasterGain(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioSoundGetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioSoundSetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioGetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads the mask from argument 0, with no id before it.
void F_AudioSetListenerMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioGetListenerCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioGetListenerInfo(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

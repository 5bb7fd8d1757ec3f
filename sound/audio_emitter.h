// sound/audio_emitter.h: emitters, the positioned sources that voices can be attached to, and their table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AudioVoice;

struct AudioEmitter {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    bool active = false;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<AudioVoice*> voices;  // entries may be null

    void AddVoice(AudioVoice* voice);
    void RemoveVoice(AudioVoice* voice);
    void Reset();
};

// Indexed by emitter id; grows eight slots at a time and never shrinks. Emitters live until the
// process ends (a freed one is only deactivated, then reused).
extern std::vector<std::unique_ptr<AudioEmitter>> AudioEmitters;

// The emitter of an id inside the table, active or not; null otherwise.
AudioEmitter* Audio_GetEmitter(int32_t emitter);

int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t emitter);
bool Audio_EmitterExists(int32_t emitter);
void Audio_EmitterSetPosition(int32_t emitter, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t emitter, float vx, float vy, float vz);
void Audio_EmitterGetPosition(int32_t emitter, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int32_t emitter, float* vx, float* vy, float* vz);
void Audio_EmitterSetGain(int32_t emitter, float gain);
float Audio_EmitterGetGain(int32_t emitter);
void Audio_EmitterSetPitch(int32_t emitter, float pitch);
float Audio_EmitterGetPitch(int32_t emitter);
void Audio_EmitterFalloff(int32_t emitter, float reference, float maximum, float factor);
void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask);
uint32_t Audio_EmitterGetListenerMask(int32_t emitter);

// The tick's pass: moves the kept voices of each active emitter and drops the finished ones.
void Audio_UpdateEmitters();
// Shutdown: every emitter forgets its voices (the emitters stay).
void Audio_ClearEmitterVoices();
// Process exit: every emitter is deleted and the table gives back its storage.
void Audio_FreeEmitters();

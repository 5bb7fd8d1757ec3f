// sound/audio_listener.h: the one listener, the falloff model and the listener masks.
#pragma once

#include <cstdint>

struct AudioListener {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    float lookAtX = 0.0f, lookAtY = 0.0f, lookAtZ = 1.0f;
    float upX = 0.0f, upY = 1.0f, upZ = 0.0f;
    float gain = 1.0f;

    void Push() const;
};

// Made by Audio_Init; null before.
extern AudioListener* TheAudioListener;
void Audio_CreateListener();

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z);
void Audio_ListenerSetVelocity(int32_t index, float vx, float vy, float vz);
void Audio_ListenerSetOrientation(int32_t index, float lookAtX, float lookAtY, float lookAtZ, float upX, float upY,
                                  float upZ);
// A new ds_map of the listener's twelve values; -1 for another index or without a listener.
int32_t Audio_ListenerGetData(int32_t index);
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);

void Audio_SetFalloffModel(int32_t model);
// The mixer's distance model of the stored falloff model; -1 for an unknown one.
int32_t Audio_GetFalloffModelEnum();
int32_t Audio_GetFalloffModel();

uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
int32_t Audio_GetListenerCount();
// A new ds_map {"name", "mask", "index"} for listener 0, else -1.
int32_t Audio_GetListenerInfo(int32_t index);
uint32_t Audio_GetVoiceListenerMask(int32_t id);
void Audio_SetVoiceListenerMask(int32_t id, uint32_t mask);

// sound/mixer/alc_context.cpp: the one current context, its lock, the device-level error, opening
// the output device with its fallback, and the mixer's start and end.
#include <mutex>
#include <new>

#include "core/console.h"
#include "core/memory_manager.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"
#include "sound/mixer/alu.h"

int64_t AudioFrameTime = 0;
std::atomic<int64_t> MixerLastMixTime{0};

namespace {

// Written on the main thread under SwitchLock; device threads read it while holding SwitchLock.
std::atomic<ALCcontext_struct*> CurrentContext{nullptr};
std::mutex SwitchLock;
ALenum DeviceError = AL_NO_ERROR;
ALCcontext_struct* MixerContext = nullptr;  // the context Mixer_Init made; null while not started

// Construct, open, set up the panning, reset and start; false (device-level error or a failed
// step) when the device cannot be used.
bool Bring(ALCdevice_struct* device) {
    // Each step is followed by the error query, which also clears what a failed step set.
    const bool opened = device->Open("null");
    if (alGetError() != AL_NO_ERROR || !opened) return false;
    aluInitPanning(device);
    const bool reset = device->Reset();
    if (alGetError() != AL_NO_ERROR || !reset) return false;
    const bool started = device->Start();
    return alGetError() == AL_NO_ERROR && started;
}

void FreeSources(ALsource_struct* s) {
    while (s) {
        ALsource_struct* next = s->next;
        s->~ALsource_struct();
        MemoryManager_Free(s);
        s = next;
    }
}

}  // namespace

int64_t MixerClock_Microseconds() { return SystemClock_Read(); }

AlcLock::AlcLock() : context(CurrentContext.load(std::memory_order_acquire)) {
    if (context) SystemLock_Enter(context->lock);
}

AlcLock::~AlcLock() {
    if (context) SystemLock_Leave(context->lock);
}

void AlContext_LockSwitch() { SwitchLock.lock(); }
void AlContext_UnlockSwitch() { SwitchLock.unlock(); }

void Al_SetDeviceError(ALenum code) { DeviceError = code; }

ALenum alGetError() {
    const ALenum error = DeviceError;
    DeviceError = AL_NO_ERROR;
    return error;
}

ALCdevice_struct* alcOpenDevice(const char* /*name*/) {
    ALCdevice_struct* device = ALCdevice_CreateHost();
    if (Bring(device)) return device;
    delete device;
    DebugConsole->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    // The silent device cannot fail.
    device = ALCdevice_CreateNull();
    device->Open("null");
    aluInitPanning(device);
    device->Reset();
    device->Start();
    return device;
}

bool alcCloseDevice(ALCdevice_struct* device) {
    if (!device) return true;
    device->Stop();
    device->Close();
    delete device;
    return true;
}

ALCcontext_struct* alcCreateContext(ALCdevice_struct* device) {
    void* block = MemoryManager_Alloc(sizeof(ALCcontext_struct), "VxOpenAL", __LINE__, true);
    if (!block) return nullptr;
    auto* context = new (block) ALCcontext_struct();
    context->lock = SystemLock_Create("ALC");
    context->device = device;
    return context;
}

bool alcMakeContextCurrent(ALCcontext_struct* context) {
    std::lock_guard<std::mutex> hold(SwitchLock);
    CurrentContext.store(context, std::memory_order_release);
    return true;
}

ALCcontext_struct* alcGetCurrentContext() { return CurrentContext.load(std::memory_order_acquire); }

ALCdevice_struct* alcGetContextsDevice(ALCcontext_struct* context) { return context ? context->device : nullptr; }

void alcDestroyContext(ALCcontext_struct* context) {
    if (!context) return;
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    FreeSources(context->firstSource);
    FreeSources(context->freeSources);
    for (ALbuffer_struct* b = context->firstBuffer; b;) {
        ALbuffer_struct* next = b->next;
        AlBuffer_Free(b);
        b = next;
    }
    SystemLock_Destroy(context->lock);
    context->~ALCcontext_struct();
    MemoryManager_Free(context);
}

bool Mixer_Init(const void* a, const void* b) {
    if (MixerContext || (a == nullptr) != (b == nullptr)) return false;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext_struct* context = alcCreateContext(device);
    if (!context || !alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    MixerContext = context;
    return true;
}

void Mixer_Exit() {
    if (!MixerContext) return;
    alcMakeContextCurrent(nullptr);
    ALCdevice_struct* device = alcGetContextsDevice(MixerContext);
    alcDestroyContext(MixerContext);
    MixerContext = nullptr;
    if (device && device->contextCount == 0) alcCloseDevice(device);
}

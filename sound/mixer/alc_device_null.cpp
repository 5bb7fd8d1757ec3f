// sound/mixer/alc_device_null.cpp: the silent device: mixes into memory at the pace of the clock
// and discards the result, so that sounds still advance and end on time.
#include <atomic>
#include <system_error>
#include <thread>

#include "core/memory_manager.h"
#include "host/system/system.h"
#include "sound/mixer/al_format.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"
#include "sound/mixer/alu.h"

namespace {

class ALCdevice_null final : public ALCdevice_struct {
public:
    ~ALCdevice_null() override {
        Stop();
        if (thread.joinable()) thread.join();
        MemoryManager_Free(output);
    }

    bool Start() override {
        const AlFormatInfo info = AlFormat_Info(format);
        if (!output) {
            output = static_cast<int16_t*>(MemoryManager_Alloc(size_t(info.bytesPerSample) * info.channels * updateSize,
                                                               "ALCdevice_null", __LINE__, true));
        }
        aluReserveMixBuffers(updateSize, info.channels);
        stopRequest.store(false);
        try {
            thread = std::thread(Run, this);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // The destructor waits for the thread.
    void Stop() override { stopRequest.store(true, std::memory_order_release); }

private:
    // Whole updates as soon as the clock says they are due, else a millisecond's sleep.
    static void Run(ALCdevice_null* device) {
        const int64_t updateMicroseconds = int64_t(device->updateSize) * 1000000 / device->frequency;
        int64_t start = MixerClock_Microseconds();
        while (!device->stopRequest.load(std::memory_order_acquire)) {
            int64_t due = (MixerClock_Microseconds() - start) * device->frequency / 1000000;
            if (due < device->updateSize) {
                SystemClock_Sleep(1000);
                continue;
            }
            for (; due >= device->updateSize; due -= device->updateSize) {
                aluMixUpdate(device, device->output, device->updateSize);
                start += updateMicroseconds;
            }
        }
    }

    std::thread thread;
    std::atomic<bool> stopRequest{false};
    int16_t* output = nullptr;  // one update, discarded; memory-manager block
};

}  // namespace

ALCdevice_struct* ALCdevice_CreateNull() { return new ALCdevice_null(); }

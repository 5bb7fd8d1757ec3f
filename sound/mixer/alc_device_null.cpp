// sound/mixer/alc_device_null.cpp: the silent device: mixes into memory at the pace of the clock
// and discards the result, so that sounds still advance and end on time.
#include <algorithm>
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
    // Whole updates as soon as the clock says they are due, else a sleep until the next one is: the
    // pace of a millisecond's poll, without waking on the game's core a thousand times a second.
    static void Run(ALCdevice_null* device) {
        const int64_t updateMicroseconds = int64_t(device->updateSize) * 1000000 / device->frequency;
        int64_t start = MixerClock_Microseconds();
        while (!device->stopRequest.load(std::memory_order_acquire)) {
            int64_t due = (MixerClock_Microseconds() - start) * device->frequency / 1000000;
            if (due < device->updateSize) {
                // To the first microsecond at which the update is due; never more than one update,
                // should the clock go back.
                const int64_t untilDue = (int64_t(device->updateSize) * 1000000 + device->frequency - 1) / device->frequency;
                SystemClock_Sleep(std::min(untilDue, start + untilDue - MixerClock_Microseconds()));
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

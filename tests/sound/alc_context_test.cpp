// tests/sound/alc_context_test.cpp: the listener, device queries, the mixer's start and end, and the
// output devices: the fallback to the silent device, its real-time pace, and the host's output.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/system/system.h"
#include "sound/mixer/alu.h"
#include "tests/sound/mixer_fixture.h"
#include "tests/core/env_scope.h"

namespace {

// Each call takes only parameters of its own shape: gain is a single value, velocity is three, and
// the array call takes both kinds and the orientation. After a refusal the old value stays, so the
// gain is still 1.0 after -0.5.
TEST_F(MixerTest, ListenerCallsCheckParametersAndValues) {
    alListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(context->listenerGain, 1.0f);
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    alListener3f(AL_GAIN, 1, 2, 3);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    alListener3f(AL_VELOCITY, 1, 2, 3);
    EXPECT_EQ(context->listenerVelocity[2], 3.0f);

    // The first three values are the direction the listener faces and the last three its up
    // vector.
    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(context->listenerAt[0], 1.0f);
    EXPECT_EQ(context->listenerUp[2], 1.0f);
    const float position[3] = {4, 5, 6};
    alListenerfv(AL_POSITION, position);
    EXPECT_EQ(context->listenerPosition[1], 5.0f);
    const float gain = 0.5f;
    alListenerfv(AL_GAIN, &gain);
    EXPECT_EQ(context->listenerGain, 0.5f);
    // The pointer is valid here, so the error can only come from the parameter; the next call has
    // it the other way round.
    alListenerfv(AL_PITCH, position);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    alListenerfv(AL_POSITION, nullptr);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);

    // A valid model is set first so that the change to 0 is visible. The value 0 is accepted as a
    // model, and the refused 0xD007 afterwards leaves it in place.
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
    alDistanceModel(0);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    EXPECT_EQ(context->distanceModel, 0);
    alDistanceModel(0xD007);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(context->distanceModel, 0);
}

// The same query can depend on the device argument: the device name needs a device, while the
// capture list is given without one and is refused with one.
TEST_F(MixerTest, DeviceQueriesAnswerTheirFixedTexts) {
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "VxOpenAL Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    const char* captureList = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(captureList, nullptr);
    EXPECT_EQ(captureList[0], '\0');
    EXPECT_EQ(captureList[1], '\0') << "an empty list ends with a second terminator";

    testing::internal::CaptureStdout();
    EXPECT_EQ(alcGetString(device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(device, 0x1234), nullptr);
    // It starts at -1, so the 0 expected below must have been written by a query. Parameters are
    // printed in decimal, 0x1234 as 4660, and no line names ALC_CAPTURE_SAMPLES.
    ALint samples = -1;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &samples);
    alcGetIntegerv(device, 0x1234, 1, &samples);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "VxOpenAl alcGetString currently does not support getting the name of a device\n"
              "VxOpenAl alcGetIntegerv currently does not support parameter 4660\n"
              "VxOpenAl alcGetIntegerv currently does not support parameter 4660\n");
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 44100, AL_FORMAT_MONO16, 4096), nullptr);
    EXPECT_EQ(alcGetContextsDevice(context), device);
}

// This test does not use the fixture, which would supply a context. The calls leave their outputs
// alone, with id still 77, but mixing must still fill the device's output with silence.
TEST(MixerContext, CallsWithoutACurrentContextDoNothing) {
    // A context left behind by an earlier test would give these calls something to act on, so the
    // test stops here in that case.
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    ALuint id = 77;
    alGenSources(1, &id);
    alGenBuffers(1, &id);
    EXPECT_EQ(id, 77u);
    EXPECT_FALSE(alIsBuffer(1));
    alSourcePlay(1);
    alListenerf(AL_GAIN, 2.0f);
    int16_t out[4] = {1, 2, 3, 4};
    ALCdevice_ondemand* device = ALCdevice_OpenOnDemand();
    // One frame is two 16-bit values, left and right. The third value in the array lies past it
    // and must keep its 3.
    aluMixUpdate(device, out, 1);
    EXPECT_EQ(out[0], 0) << "no context: silence";
    EXPECT_EQ(out[2], 3);
    alcCloseDevice(device);
}

// The host's output is not there (as with no sound server): the silent device takes its place.
TEST(MixerDevices, WithoutHostAudioTheSilentDeviceTakesOver) {
    // SDL has no driver of this name, so its audio fails to start on any machine. The variable has
    // to be set before the device is opened.
    EnvScope driver("SDL_AUDIODRIVER", "no-such-driver");
    testing::internal::CaptureStdout();
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ERROR! - Unable to start SDL audio: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Could not initialize audio output device.  Falling back to use dummy output.\n"),
              std::string::npos)
        << printed;
    // The number of updates tells the devices apart: 1 for the silent device, 4 for the host's
    // output.
    EXPECT_EQ(device->numUpdates, 1) << "the silent device";
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the fallback took the device error";
    alcCloseDevice(device);
}

// The two arguments must be both given or both null. A second start is refused without disturbing
// the running context, a second exit does nothing, and after an exit the mixer can be started
// again.
TEST(MixerDevices, MixerInitOpensOnceAndExitEnds) {
    EnvScope driver("SDL_AUDIODRIVER", "no-such-driver");
    const int a = 0, b = 0;
    EXPECT_FALSE(Mixer_Init(&a, nullptr)) << "exactly one argument null";
    ASSERT_TRUE(Mixer_Init(&a, &b));
    ALCcontext_struct* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(Mixer_Init(&a, &b)) << "already started";
    EXPECT_EQ(alcGetCurrentContext(), context);
    Mixer_Exit();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    Mixer_Exit();
    EXPECT_TRUE(Mixer_Init(nullptr, nullptr));
    Mixer_Exit();
}

// A clock that moves only when the silent device's thread sleeps, and only as far as the test
// allows: the test sees the device exactly at a given time.
namespace stepped_clock {
// The test's thread and the device's thread share these values, which is why they are atomic.
std::atomic<int64_t> Now{1};
std::atomic<int64_t> Allowance{0};
std::atomic<bool> Waiting{false};
std::atomic<int64_t> Asked{0};  // the sleep the device waits to take
std::atomic<bool> FreeRunning{false};

int64_t Read() { return Now.load(); }
// The device's thread runs this. It waits until the allowance covers the whole sleep, then spends
// it and moves the clock by the same amount, so time passes only in whole sleeps. When free
// running it does not wait, and the allowance may drop below zero.
void Sleep(int64_t microseconds) {
    while (!FreeRunning.load() && Allowance.load() < microseconds) {
        // The length is stored before the flag is raised, so that Advance, once it sees the flag,
        // compares the allowance with this sleep and not with an earlier one.
        Asked.store(microseconds);
        Waiting.store(true);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    Waiting.store(false);
    Allowance.fetch_sub(microseconds);
    Now.fetch_add(microseconds);
}
// Lets the clock move on by `microseconds` and waits until the device has used what of that time
// it can: it waits for a sleep longer than what is left.
void Advance(int64_t microseconds) {
    // A flag left from before is cleared, so the loop below needs the device's thread to report
    // again.
    Waiting.store(false);
    Allowance.fetch_add(microseconds);
    // The limit is in real time: a device thread that has stopped leads to a failed expectation
    // instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(Waiting.load() && Allowance.load() < Asked.load()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
}  // namespace stepped_clock

// The sound is 24000 frames, half a second at 48000 per second, and each update mixes 1600 of
// them, so 24000 / 1600 = 15 updates play it. The test looks just before and just after the
// fifteenth.
TEST(MixerDevices, TheSilentDeviceEndsSoundsAtTheirNaturalLength) {
    EnvScope driver("SDL_AUDIODRIVER", "no-such-driver");
    stepped_clock::Now = 1;
    stepped_clock::Allowance = 0;
    stepped_clock::FreeRunning = false;
    // The clock is reset and installed before the device is opened, because the device's thread
    // depends on it from its start.
    SystemClock_SetSource(stepped_clock::Read, stepped_clock::Sleep);
    // These could hold times from an earlier test, which would mean nothing on a clock that starts
    // again at 1.
    MixerLastMixTime.store(0);
    AudioFrameTime = 0;

    testing::internal::CaptureStdout();
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    testing::internal::GetCapturedStdout();
    ALCcontext_struct* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    const std::vector<int16_t> halfSecond(24000, 1000);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, halfSecond.data(), 48000, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);

    // Updates fall due every 33333 µs; the fifteenth (at 500 ms) plays the last of 24000 frames.
    stepped_clock::Advance(499000);
    ALint state = 0, offset = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(state, AL_PLAYING);
    // By 499000 µs fourteen updates are done, the last due at 14 * 33333 = 466662, which gives
    // 22400 frames. The fifteenth is due at 499995, so one more millisecond is enough to reach it.
    EXPECT_EQ(offset, 14 * 1600);
    stepped_clock::Advance(1000);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    // Nothing calls Advance from here on, so the device's thread would stay in its sleep for ever
    // and a close that waits for it could not finish.
    stepped_clock::FreeRunning = true;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    // The stepped clock is removed only after the device is closed, since its thread may use the
    // clock until then.
    SystemClock_SetSource(nullptr, nullptr);
}

// SDL's dummy driver plays at real-time pace without a sound card.
TEST(MixerDevices, TheHostOutputPlaysSoundsToTheirEnd) {
    EnvScope driver("SDL_AUDIODRIVER", "dummy");
    testing::internal::CaptureStdout();
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The test stops if the silent device was opened, because the rest would then say nothing
    // about the host's output.
    ASSERT_EQ(device->numUpdates, 4) << "the host's output opened: " << printed;
    EXPECT_NE(printed.find("Unable to find output device \"null\" defaulting to \""), std::string::npos) << printed;
    ALCcontext_struct* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    // These are 4800 frames, or 9600 bytes, which last 0.1 s. The buffer refers to them, so the
    // vector must live until playback is over.
    const std::vector<int16_t> tenth(4800, 1000);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tenth.data(), 9600, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    ALint state = AL_PLAYING;
    // The host's output advances the sound in real time, so the test has to poll for its end.
    // Twenty seconds is far more than the sound needs and only keeps a stalled output from hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state == AL_PLAYING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);
    // The context is first made not current, then destroyed, and the device it was created on is
    // closed last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

}  // namespace

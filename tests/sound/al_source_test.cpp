// tests/sound/al_source_test.cpp: sources: defaults, parameter ranges and refusals, states, the free
// list, offsets and buffer queues.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "tests/sound/mixer_fixture.h"

namespace {

// Ids start at 1 in a fresh context. The listener mask starts with just its lowest bit set and
// stays so until the source is played or given a mask of its own.
TEST_F(MixerTest, NewSourcesStartWithTheDefaults) {
    const ALuint s = NewSource();
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(GetInt(s, AL_SOURCE_TYPE), AL_UNDETERMINED);
    EXPECT_EQ(GetInt(s, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(GetInt(s, AL_BUFFER), 0);
    EXPECT_EQ(GetInt(s, AL_LOOPING), 0);
    EXPECT_EQ(GetInt(s, AL_CONE_OUTER_ANGLE), 360);
    EXPECT_EQ(GetFloat(s, AL_PITCH), 1.0f);
    EXPECT_EQ(GetFloat(s, AL_GAIN), 1.0f);
    EXPECT_EQ(GetFloat(s, AL_MAX_DISTANCE), FLT_MAX);
    EXPECT_EQ(GetFloat(s, AL_CONE_OUTER_GAIN), 0.0f);
    EXPECT_EQ(GetFloat(s, AL_DOPPLER_FACTOR), 1.0f);
    EXPECT_EQ(Source(s)->listenerMask, 1u);
}

// The value is checked before the parameter: 0x9999 with -1 reports a bad value, and only with 1 a
// bad parameter. A pitch of 0 is accepted but raised to 0.001, while a negative one is refused.
// NaN needs its own row because every ordered comparison with it is false, so a plain check for
// values below 0 would let it pass.
TEST_F(MixerTest, SourcefTakesValuesInTheirRangesAndRefusesTheRest) {
    struct Case {
        ALenum parameter;
        float value;
        ALenum error;
        float stored;  // read back with alGetSourcef when the value was taken
    };
    const Case kCases[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},        {AL_PITCH, 2.5f, AL_NO_ERROR, 2.5f},
        {AL_PITCH, -1.0f, AL_INVALID_VALUE, 0},       {AL_GAIN, -1.0f, AL_INVALID_VALUE, 0},
        {AL_GAIN, NAN, AL_INVALID_VALUE, 0},          {AL_CONE_INNER_ANGLE, 360.0f, AL_NO_ERROR, 360.0f},
        {AL_CONE_OUTER_ANGLE, 361.0f, AL_INVALID_VALUE, 0}, {AL_MIN_GAIN, 1.0f, AL_NO_ERROR, 1.0f},
        {AL_MAX_GAIN, 1.5f, AL_INVALID_VALUE, 0},     {AL_CONE_OUTER_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
        {AL_DOPPLER_FACTOR, 1.5f, AL_INVALID_VALUE, 0}, {AL_REFERENCE_DISTANCE, 5.0f, AL_NO_ERROR, 5.0f},
        {AL_ROLLOFF_FACTOR, 1e9f, AL_NO_ERROR, 1e9f}, {AL_MAX_DISTANCE, 0.0f, AL_NO_ERROR, 0.0f},
        {AL_LOOPING, 1.0f, AL_INVALID_ENUM, 0},       {0x9999, -1.0f, AL_INVALID_VALUE, 0},
        {0x9999, 1.0f, AL_INVALID_ENUM, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "parameter 0x" << std::hex << c.parameter << " value " << c.value);
        // A new source for each row keeps a value taken in one row out of the next.
        const ALuint s = NewSource();
        // The copy covers the whole struct, so a refusal that touches a field no getter is asked
        // about is found as well.
        unsigned char before[sizeof(ALsource_struct)];
        std::memcpy(before, Source(s), sizeof before);
        alSourcef(s, c.parameter, c.value);
        EXPECT_EQ(TakeError(), c.error);
        if (c.error == AL_NO_ERROR) {
            EXPECT_EQ(GetFloat(s, c.parameter), c.stored);
        } else {
            EXPECT_EQ(std::memcmp(before, Source(s), sizeof before), 0) << "a refusal changed the source";
        }
    }
}

TEST_F(MixerTest, AGainSetShowsOnlyAfterTheNextMix) {
    const std::vector<int16_t> samples(4800, 1000);
    const ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(NewMono16(samples)));
    alSourcePlay(s);
    alSourcef(s, AL_GAIN, 0.5f);
    EXPECT_EQ(GetFloat(s, AL_GAIN), 1.0f);
    device->MixUpdates(1);
    EXPECT_EQ(GetFloat(s, AL_GAIN), 0.5f);
}

// Flags take only 0 or 1. The buffer can be set on a fresh or stopped source, but cannot be
// cleared while the source plays or is paused.
TEST_F(MixerTest, SourceiChecksFlagsStatesAndParameters) {
    const std::vector<int16_t> samples(100, 0);
    const ALuint b = NewMono16(samples);
    const ALuint s = NewSource();
    alSourcei(s, AL_LOOPING, 2);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    EXPECT_EQ(GetInt(s, AL_SOURCE_RELATIVE), 1);
    alSourcei(s, AL_BUFFER, ALint(b));
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    EXPECT_EQ(GetInt(s, AL_BUFFER), 1) << "1 for a source with a buffer, not the buffer's id";
    // The source's own model takes any number, unlike alDistanceModel for the context, which
    // refuses values it does not know.
    alSourcei(s, AL_DISTANCE_MODEL, 0x1234);
    EXPECT_EQ(GetInt(s, AL_DISTANCE_MODEL), 0x1234) << "stored unchecked";
    // Pitch is set through alSourcef; the integer setter does not pass it on.
    alSourcei(s, AL_PITCH, 1);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);

    // The order matters: the pause acts on a source that is already playing, so the second round
    // tests a source that is really paused.
    for (void (*enter)(ALuint) : {alSourcePlay, alSourcePause}) {
        enter(s);
        alSourcei(s, AL_BUFFER, 0);
        EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
        EXPECT_EQ(GetInt(s, AL_BUFFER), 1);
    }
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(GetInt(s, AL_BUFFER), 0);

    // The flag value 5 is invalid too, yet no error is recorded: the source is looked up first,
    // and an unknown id ends the call there. Getters differ and report AL_INVALID_NAME.
    alSourcei(999, AL_LOOPING, 5);
    EXPECT_EQ(TakeError(), AL_NO_ERROR) << "an unknown source in a setter records nothing";
}

// The outputs start at 7 and must still be 7 at the end, since a refused query writes nothing. The
// float getter refuses AL_LOOPING although the integer getter answers it.
TEST_F(MixerTest, GettersRefuseUnknownSourcesNullOutsAndUnknownParameters) {
    const ALuint s = NewSource();
    ALint value = 7;
    alGetSourcei(999, AL_LOOPING, &value);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    alGetSourcei(s, AL_LOOPING, nullptr);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    alGetSourcei(s, AL_FREQUENCY, &value);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    float f = 7.0f;
    alGetSourcef(s, AL_LOOPING, &f);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(f, 7.0f);
}

// Deleting takes a source out of use but resets nothing, and alGenSources reuses it before it
// makes a new one. A caller may thus get a source with an old pitch that is already playing, and
// has to set every field it relies on.
TEST_F(MixerTest, ADeletedSourceComesBackWithItsIdAndFields) {
    ALuint ids[3];
    alGenSources(3, ids);
    alSourcef(ids[1], AL_PITCH, 1.5f);
    alSourcePlay(ids[1]);
    // The middle one of sources 1, 2 and 3 is deleted. On its return it becomes the last source,
    // which shows that it does not go back to its former place.
    alDeleteSources(1, &ids[1]);
    EXPECT_EQ(Source(ids[1]), nullptr);
    const ALuint again = NewSource();
    EXPECT_EQ(again, ids[1]);
    EXPECT_EQ(GetFloat(again, AL_PITCH), 1.5f);
    EXPECT_EQ(GetInt(again, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(context->lastSource->id, ids[1]) << "a source comes back at the list's tail";
    // The free list is empty again, so this source is a new one, and after 1 to 3 its id is 4.
    EXPECT_EQ(NewSource(), 4u) << "ids only count up";
}

// The buffer lasts one second at 48000 frames per second, so 4800 frames are 0.1 s and 0.5 s is
// frame 24000. The position goes back to the start in alSourcePlay when the source was stopped,
// not in alSourceStop.
TEST_F(MixerTest, PlayPauseAndStopKeepOrResetThePosition) {
    const std::vector<int16_t> samples(48000, 0);
    const ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(NewMono16(samples)));
    alSourcePlay(s);
    alSourcef(s, AL_SAMPLE_OFFSET, 4800.0f);
    EXPECT_EQ(GetInt(s, AL_SAMPLE_OFFSET), 4800);
    EXPECT_FLOAT_EQ(GetFloat(s, AL_SEC_OFFSET), 0.1f);
    alSourcePause(s);
    alSourcePlay(s);
    EXPECT_EQ(GetInt(s, AL_SAMPLE_OFFSET), 4800) << "a paused source resumes where it was";
    alSourceStop(s);
    EXPECT_EQ(GetInt(s, AL_SAMPLE_OFFSET), 0) << "offsets read 0 unless playing or paused";
    // The stored position outlives the stop; only the getter hides it by answering 0. Code that
    // reads the field directly must look at the state as well.
    EXPECT_EQ(Source(s)->bufferPosition, 4800);
    alSourcePlay(s);
    EXPECT_EQ(GetInt(s, AL_SAMPLE_OFFSET), 0) << "a stopped source starts again from the beginning";

    alSourcef(s, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(GetInt(s, AL_SAMPLE_OFFSET), 24000);
    // The product of 1e30 and the frequency is far beyond 32 bits, and converting such a float to
    // an integer is undefined in C++, so it has to be limited first. The next update finds the
    // position past the 48000 frames and stops the source.
    alSourcef(s, AL_SEC_OFFSET, 1e30f);
    EXPECT_EQ(GetInt(s, AL_SAMPLE_OFFSET), INT32_MAX) << "an offset past the 32-bit range is held at its end";
    device->MixUpdates(1);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_STOPPED) << "and the sound ends there";
}

// Processed buffers are counted from the head of the queue. A source that was never played has
// none, so nothing can be taken out; stopping it turns both into processed ones, and each unqueue
// call then lowers both counts by the number taken.
TEST_F(MixerTest, UnqueueingTakesOnlyProcessedBuffersFromTheHead) {
    const std::vector<int16_t> samples(100, 0);
    const ALuint buffers[2] = {NewMono16(samples), NewMono16(samples)};
    const ALuint s = NewSource();
    alSourceQueueBuffers(s, 2, buffers);
    EXPECT_EQ(GetInt(s, AL_BUFFERS_QUEUED), 2);
    // The first buffer queued on an empty source becomes its current buffer at once, before any
    // play call.
    EXPECT_EQ(Source(s)->currentBuffer, Buffer(buffers[0]));

    ALuint out[2] = {0, 0};
    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(GetInt(s, AL_BUFFERS_QUEUED), 2) << "nothing removed";

    alSourceStop(s);
    EXPECT_EQ(GetInt(s, AL_BUFFERS_PROCESSED), 2);
    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(out[0], buffers[0]);
    EXPECT_EQ(GetInt(s, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(GetInt(s, AL_BUFFERS_PROCESSED), 1);
    // Removing the current buffer clears the pointer instead of moving it to the next buffer,
    // although the queue's head does move on. Readers of currentBuffer must expect null while
    // buffers are still queued.
    EXPECT_EQ(Source(s)->currentBuffer, nullptr) << "the current buffer went with the queue's head";
    EXPECT_EQ(Source(s)->queueFirst, Buffer(buffers[1]));
}

// The second source is empty, so its refusal depends on the buffer alone, which is already in the
// first source's queue.
TEST_F(MixerTest, ABufferSitsInOneQueueAtATime) {
    const std::vector<int16_t> samples(100, 0);
    const ALuint b = NewMono16(samples);
    const ALuint first = NewSource(), second = NewSource();
    alSourceQueueBuffers(first, 1, &b);
    alSourceQueueBuffers(second, 1, &b);
    EXPECT_EQ(TakeError(), AL_INVALID_OPERATION);
    EXPECT_EQ(GetInt(second, AL_BUFFERS_QUEUED), 0);
    const ALuint unknown[2] = {0, 999};
    alSourceQueueBuffers(second, 2, unknown);
    EXPECT_EQ(GetInt(second, AL_BUFFERS_QUEUED), 0) << "zero and unknown ids are skipped";
}

// The 100 frames end within one update. The source then stops without a current buffer, while the
// buffer stays queued as processed. Playing again does not rewind to the head of the queue: the
// state becomes playing, but there is nothing to mix and so nothing that could end it.
TEST_F(MixerTest, AQueuedSourcePastItsLastBufferHasNoBufferAndIsSkipped) {
    // The samples are loud, so the silence checked below proves that the queue was not played a
    // second time.
    const std::vector<int16_t> samples(100, 8000);
    const ALuint b = NewMono16(samples);
    const ALuint s = NewSource();
    alSourceQueueBuffers(s, 1, &b);
    alSourcePlay(s);
    device->MixUpdates(1);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(GetInt(s, AL_BUFFER), 0);
    EXPECT_EQ(GetInt(s, AL_BUFFERS_PROCESSED), 1);

    alSourcePlay(s);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_PLAYING);
    for (int16_t v : device->MixUpdates(1)) ASSERT_EQ(v, 0);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_PLAYING) << "skipped until a buffer is queued or set";
}

// Both values are copied into the source when it is played, so they must be set before the call. A
// mask set directly replaces the old one and is not combined with it: after 6 the result is 8, not
// 14.
TEST_F(MixerTest, PlayTakesTheListenerMaskAndTheFrameTime) {
    const ALuint s = NewSource();
    alSetListenerMask(6);
    AudioFrameTime = 123456;
    alSourcePlay(s);
    EXPECT_EQ(Source(s)->listenerMask, 6u);
    EXPECT_EQ(Source(s)->startTime, 123456);
    alSourceSetListenerMask(s, 8);
    EXPECT_EQ(Source(s)->listenerMask, 8u);
}

}  // namespace

// tests/sound/al_buffer_test.cpp: sample formats, buffer data and its refusals, buffer queries, and
// deleting buffers (refused while a source holds one).
#include <string>

#include "core/memory_manager.h"
#include "sound/mixer/al_format.h"
#include "tests/sound/mixer_fixture.h"

namespace {

TEST(AlFormat, FormatsGiveChannelsAndSampleSizes) {
    struct Case {
        ALenum format;
        int32_t channels, bytes;
        bool buffers;
    };
    constexpr Case kCases[] = {
        {AL_FORMAT_MONO8, 1, 1, true},           {AL_FORMAT_STEREO16, 2, 2, true},
        {AL_FORMAT_MONO_FLOAT32, 1, 4, true},    {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
        {AL_FORMAT_QUAD32, 4, 4, false},         {AL_FORMAT_51CHN16, 6, 2, false},
        {AL_FORMAT_61CHN8, 7, 1, false},         {AL_FORMAT_71CHN32, 8, 4, false},
        {AL_FORMAT_QUAD16_LOKI, 4, 2, false},    {0x1104, 0, 0, false},
        {0, 0, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
        const AlFormatInfo info = AlFormat_Info(c.format);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bytesPerSample, c.bytes);
        EXPECT_EQ(AlFormat_IsBufferFormat(c.format), c.buffers);
    }
}

// The byte count must be positive and a multiple of the frame size, channels times bytes per
// sample. Stereo 16-bit has 4-byte frames, so 8 bytes make 2 frames while 6 bytes leave half a
// frame and are refused. The QUAD16 row has two whole 8-byte frames, so its error comes from the
// format alone. After a refusal the new buffer still has no frames and a null data pointer.
TEST_F(MixerTest, BufferDataTakesWholeFramesOfBufferFormats) {
    struct Case {
        ALenum format;
        int32_t bytes;
        ALenum error;
        int32_t frames;
    };
    constexpr Case kCases[] = {
        {AL_FORMAT_STEREO16, 8, AL_NO_ERROR, 2},       {AL_FORMAT_STEREO16, 6, AL_INVALID_VALUE, 0},
        {AL_FORMAT_MONO8, 5, AL_NO_ERROR, 5},          {AL_FORMAT_MONO16, 0, AL_INVALID_VALUE, 0},
        {AL_FORMAT_MONO16, -2, AL_INVALID_VALUE, 0},   {AL_FORMAT_QUAD16, 16, AL_INVALID_ENUM, 0},
        {AL_FORMAT_STEREO_FLOAT32, 16, AL_NO_ERROR, 2}, {AL_FORMAT_MONO_DOUBLE_EXT, 16, AL_NO_ERROR, 2},
        {0x1234, 16, AL_INVALID_ENUM, 0},
    };
    // The buffers keep this pointer, so the array has to stay alive while they are in use. Its 16
    // bytes cover the largest size in the table.
    const uint8_t bytes[16] = {};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format << std::dec << ", " << c.bytes << " bytes");
        ALuint id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, c.format, bytes, c.bytes, 22050);
        EXPECT_EQ(TakeError(), c.error);
        EXPECT_EQ(Buffer(id)->frameCount, c.frames);
        EXPECT_EQ(Buffer(id)->data, c.error == AL_NO_ERROR ? bytes : nullptr) << "refers to the data, not a copy";
    }
    // Format and size are valid here, which leaves the unknown id as the only cause for an error.
    alBufferData(999, AL_FORMAT_MONO8, bytes, 4, 22050);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
}

// The buffer holds 6 samples of 2 bytes: AL_SIZE answers in bytes, 12, not in its 3 frames, and
// AL_BITS is per sample, 2 * 8 = 16.
TEST_F(MixerTest, BufferQueriesAnswerFromTheFormat) {
    const int16_t samples[6] = {};
    const ALuint b = NewBuffer(AL_FORMAT_STEREO16, samples, sizeof samples, 44100);
    struct Case {
        ALenum parameter;
        ALint value;
    };
    constexpr Case kCases[] = {{AL_FREQUENCY, 44100}, {AL_BITS, 16}, {AL_CHANNELS, 2}, {AL_SIZE, 12}};
    for (const Case& c : kCases) {
        ALint value = 0;
        alGetBufferi(b, c.parameter, &value);
        EXPECT_EQ(value, c.value) << "parameter 0x" << std::hex << c.parameter;
    }
    // Each of these calls has exactly one wrong argument, and the error is taken after each, so
    // every code can be matched to its cause.
    ALint value = 0;
    alGetBufferi(b, AL_GAIN, &value);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    alGetBufferi(999, AL_SIZE, &value);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    alGetBufferi(b, AL_SIZE, nullptr);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_TRUE(alIsBuffer(b));
    EXPECT_FALSE(alIsBuffer(0));
    EXPECT_FALSE(alIsBuffer(999));
    EXPECT_EQ(Buffer(b)->name, "test");
    alBufferSetName(b, "footstep");
    EXPECT_EQ(Buffer(b)->name, "footstep");
}

// A source can hold a buffer in two ways, as its AL_BUFFER or in its queue, and either one blocks
// the deletion. The test ends by undoing both holds, after which the same buffers can be deleted.
TEST_F(MixerTest, DeletingABufferThatASourceHoldsIsRefused) {
    const std::vector<int16_t> samples(100, 0);
    const ALuint current = NewMono16(samples), queued = NewMono16(samples), loose = NewMono16(samples);
    const ALuint playing = NewSource(), queueing = NewSource();
    alSourcei(playing, AL_BUFFER, ALint(current));
    alSourceQueueBuffers(queueing, 1, &queued);

    for (ALuint held : {current, queued}) {
        // The deletable buffer stands first on purpose of order: a loop that deleted while
        // checking would already have removed it when it met the held one. The whole array has to
        // be checked before the first deletion.
        const ALuint both[2] = {loose, held};
        alDeleteBuffers(2, both);
        EXPECT_EQ(TakeError(), AL_INVALID_OPERATION);
        EXPECT_TRUE(alIsBuffer(held));
        EXPECT_TRUE(alIsBuffer(loose)) << "a refused call deletes none of its buffers";
    }

    // A deleted source still holds its buffer: it comes back with it from the free list.
    alDeleteSources(1, &playing);
    alDeleteBuffers(1, &current);
    EXPECT_EQ(TakeError(), AL_INVALID_OPERATION);

    // The free list hands the deleted source back under its old id, and only through that live id
    // can its buffer be cleared. It was never played, so setting AL_BUFFER to 0 is allowed.
    EXPECT_EQ(NewSource(), playing);
    alSourcei(playing, AL_BUFFER, 0);
    // Stopping marks the queued buffer as processed although it was never played. Without this
    // step the unqueue call would be refused and the buffer would stay held.
    alSourceStop(queueing);
    ALuint out = 0;
    alSourceUnqueueBuffers(queueing, 1, &out);
    const ALuint all[3] = {current, queued, loose};
    alDeleteBuffers(3, all);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    for (ALuint id : all) EXPECT_FALSE(alIsBuffer(id));
}

// The memory totals show who frees what. The comparisons are exact, so nothing else that is
// counted may be allocated or freed between the readings.
TEST_F(MixerTest, ABufferFreesDataItWasGivenAndOnlyThat) {
    constexpr size_t kBytes = 1 << 16;  // a headed block, counted in the totals
    const int64_t before = MemoryManager_GetTotals().bytesInUse;
    const ALuint b = NewBuffer(AL_FORMAT_MONO16, MEM_ALLOC(kBytes), int32_t(kBytes), 48000);
    // This passes ownership of the block to the buffer; from here on the test must not free it.
    // Without the call the buffer would merely refer to it.
    alBufferTakeData(b);
    const int64_t withData = MemoryManager_GetTotals().bytesInUse;
    // New data is the caller's again; the data the buffer owned is freed.
    const std::vector<int16_t> mine(10, 0);
    // Ownership ends together with the old data. If it carried over to the new pointer, the delete
    // below would free the vector's memory.
    alBufferData(b, AL_FORMAT_MONO16, mine.data(), 20, 48000);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, withData - int64_t(kBytes));
    alDeleteBuffers(1, &b);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, before) << "the caller's data is not freed";

    // The second buffer is deleted while it still owns its block, so here the deletion itself has
    // to free it.
    const ALuint c = NewBuffer(AL_FORMAT_MONO16, MEM_ALLOC(kBytes), int32_t(kBytes), 48000);
    alBufferTakeData(c);
    alDeleteBuffers(1, &c);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, before);
}

// Mono double is accepted as buffer data, yet the mixer has no function to read it. That is
// reported when the buffer is attached; playing then gives silence, but time still passes, and the
// 4 frames are over within one update.
TEST_F(MixerTest, ALayoutWithoutAFetcherIsReportedWhenAttachedAndSkipped) {
    const double samples[4] = {0.5, 0.5, 0.5, 0.5};
    const ALuint b = NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, samples, sizeof samples, 48000);
    const ALuint s = NewSource();
    testing::internal::CaptureStdout();
    alSourcei(s, AL_BUFFER, ALint(b));
    // The message may still sit in the C library's output buffer, so it is flushed before the
    // captured text is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no mixing function for 1 source channels 8 source bytes\n");
    alSourcePlay(s);
    // The samples are 0.5, not 0, so a zero output shows that the source was skipped and not
    // mixed.
    for (int16_t v : device->MixUpdates(1)) ASSERT_EQ(v, 0);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_STOPPED) << "its position still advances";
}

}  // namespace

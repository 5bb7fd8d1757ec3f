// tests/sound/audio_buffer_sound_test.cpp: buffer sounds over byte buffers, play queues and their
// events, and streams of files named at run time.
#include <climits>
#include <string>
#include <vector>

#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "sound/audio_buffer_sound.h"
#include "tests/sound/audio_fixture.h"

namespace {

// One map event as the hook saw it. A field whose key was not among the pairs stays at -1, so a
// test that finds 0 knows the key was sent with that value.
struct QueueEvent {
    int32_t number;
    int32_t queueId;
    int32_t bufferId;
    int32_t shutdown;
};

// The list outlives a single test because the hook is a plain function with no fixture to write
// to, so SetUp has to empty it.
std::vector<QueueEvent>& QueueEvents() {
    static std::vector<QueueEvent> events;
    return events;
}

// Keys are compared as std::string because pairs carry C strings, whose == would compare
// addresses. Keys it does not know are ignored.
void RecordQueueEvent(int32_t number, const AudioMapPair* pairs, int32_t count) {
    QueueEvent event{number, -1, -1, -1};
    for (int32_t i = 0; i < count; ++i) {
        const std::string key = pairs[i].key;
        if (key == "queue_id") event.queueId = int32_t(pairs[i].value);
        if (key == "buffer_id") event.bufferId = int32_t(pairs[i].value);
        if (key == "queue_shutdown") event.shutdown = int32_t(pairs[i].value);
    }
    QueueEvents().push_back(event);
}

class RuntimeSounds : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        FormWriter game;
        game.sounds.push_back(SoundEntry("plain", kSoundKindWave, 0, 0));
        game.audio = {MonoWave(100)};
        Load(game);
        QueueEvents().clear();
        // Replaces the recorder that the base SetUp installed, so it has to come after that call.
        // The next fixture's SetUp sets the hook again, which is why TearDown leaves it alone.
        AudioEvents.postMapEvent = RecordQueueEvent;
    }
    void TearDown() override {
        // The engine goes first because Buffer_Delete refuses a byte buffer that a sound still
        // holds. The base TearDown then calls Audio_Quit a second time.
        Audio_Quit();
        for (int32_t index : buffers) Buffer_Delete(index);
        AudioEngineTest::TearDown();
    }
    // A byte buffer holding `bytes` written bytes.
    int32_t Filled(int32_t bytes) {
        const int32_t index = Buffer_Create(bytes, buffer_fixed, 1);
        std::vector<uint8_t> data(size_t(bytes), 0x40);
        Buffer_Get(index)->WriteBytes(data.data(), 1, bytes);
        // Indices are kept in order of creation, so a test can name its first filled buffer as
        // buffers[0], and TearDown can delete them.
        buffers.push_back(index);
        return index;
    }
    // The sound must exist, as the lookup is dereferenced unchecked. Starting from -1 keeps a
    // failed query from passing as a real size.
    ALint BufferSize(int32_t soundId) {
        ALint size = -1;
        alGetBufferi(Audio_GetSound(soundId)->bufferId, AL_SIZE, &size);
        return size;
    }

    std::vector<int32_t> buffers;
};

TEST_F(RuntimeSounds, BufferSoundsTakeTheirLengthAndRangeFromTheByteBuffer) {
    // A stereo frame of 16-bit samples takes 4 bytes, so 4 * 44100 bytes are 44100 frames, which
    // last 1.0 second at 44100 Hz.
    const int32_t stereo = Audio_CreateBufferSound(Filled(4 * 44100), buffer_s16, 44100, 0, 0, 1);
    ASSERT_EQ(stereo, kAudioBufferSoundBase);
    EXPECT_FLOAT_EQ(Audio_GetSound(stereo)->length, 1.0f);
    EXPECT_EQ(Audio_GetSound(stereo)->channels, 2);

    // A length of 0 takes everything after the offset: 100 - 10 = 90 bytes.
    const int32_t rest = Audio_CreateBufferSound(Filled(100), buffer_u8, 8000, 10, 0, 0);
    ASSERT_EQ(rest, kAudioBufferSoundBase + 1);
    EXPECT_EQ(BufferSize(rest), 90);

    // A freed slot is the next one taken.
    EXPECT_EQ(Audio_FreeBufferSound(stereo), 1);
    EXPECT_EQ(Audio_FreeBufferSound(stereo), 0);
    EXPECT_EQ(Audio_GetSound(stereo), nullptr);
    // buffers[1] is the 100-byte buffer that the second sound still uses, so one byte buffer can
    // serve two sounds at once.
    EXPECT_EQ(Audio_CreateBufferSound(buffers[1], buffer_u8, 8000, 0, 0, 2), stereo);
}

TEST_F(RuntimeSounds, BufferSoundArgumentsOutsideTheBufferAreRefused) {
    const int32_t full = Filled(100);
    const int32_t empty = Buffer_Create(0, buffer_grow, 1);
    buffers.push_back(empty);
    struct Row {
        int32_t buffer, format, offset, length, channels;
    };
    // Each row breaks one rule: a format that is not accepted, an index with no buffer, an empty
    // buffer, a channel value above 2, a range ending at 50 + 51 = 101 of 100 bytes, a sum of 1 +
    // INT32_MAX that would overflow 32 bits, an offset far past the end, and a negative length.
    const Row rows[] = {
        {full, buffer_s8, 0, 0, 0},         {full + 100, buffer_u8, 0, 0, 0}, {empty, buffer_u8, 0, 0, 0},
        {full, buffer_u8, 0, 0, 3},         {full, buffer_u8, 50, 51, 0},     {full, buffer_u8, 1, INT32_MAX, 0},
        {full, buffer_u8, INT32_MAX, 1, 0}, {full, buffer_u8, 0, -5, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.buffer << " " << row.format << " " << row.offset << " " << row.length);
        EXPECT_EQ(Audio_CreateBufferSound(row.buffer, row.format, 8000, row.offset, row.length, row.channels), -1);
    }
    // A refused call must not keep a reference, or the buffer could never be deleted.
    EXPECT_EQ(Buffer_Get(full)->refCount, 0);
}

TEST_F(RuntimeSounds, AByteBufferInUseIsNeitherDeletedNorMovedUntilItsSoundIsFreed) {
    const int32_t index = Filled(64);
    IBuffer* buffer = Buffer_Get(index);
    const uint8_t* memory = buffer->data;
    const int32_t sound = Audio_CreateBufferSound(index, buffer_u8, 8000, 0, 0, 0);
    ASSERT_GE(sound, 0);
    EXPECT_FALSE(Buffer_Delete(index));
    // The resize is ignored while the sound holds the buffer, so both the address and the size of
    // 64 stay as they were.
    buffer->Resize(4096);
    EXPECT_EQ(buffer->data, memory);
    EXPECT_EQ(buffer->size, 64);
    Audio_FreeBufferSound(sound);
    EXPECT_TRUE(Buffer_Delete(index));
    // The index is already deleted, so TearDown must not delete it again.
    buffers.clear();
}

TEST_F(RuntimeSounds, APlayedQueueReportsEachBufferInOrderAndFreesItsSounds) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_s16, 48000, 0);
    ASSERT_EQ(queue, kAudioPlayQueueBase);
    int32_t voiceId = -1;
    // Each call wraps 800 bytes, 400 mono 16-bit frames, in a buffer sound of its own. The three
    // sounds take the first three buffer sound slots.
    for (int32_t i = 0; i < 3; ++i) voiceId = Audio_QueueSound(queue, Filled(800), 0, 0);
    ASSERT_GE(voiceId, kAudioVoiceBase);
    EXPECT_NE(Audio_GetSound(kAudioBufferSoundBase + 2), nullptr);
    // A queue is played by its own id, like a sound, but only once at a time.
    EXPECT_GE(Audio_PlaySimpleSound(queue, 1.0f, 0), kAudioVoiceBase);
    EXPECT_EQ(Audio_PlaySimpleSound(queue, 1.0f, 0), -1);  // already playing

    device->MixUpdates(4);  // 1200 frames queued, 6400 mixed
    Tick();
    ASSERT_EQ(QueueEvents().size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const QueueEvent& event = QueueEvents()[size_t(i)];
        EXPECT_EQ(event.number, kAudioEventPlayQueue);
        EXPECT_EQ(event.queueId, queue);
        EXPECT_EQ(event.bufferId, buffers[size_t(i)]);
        EXPECT_EQ(event.shutdown, 0);
        // Once its buffer is reported, the sound made for it is gone and the byte buffer is
        // released for deletion.
        EXPECT_EQ(Audio_GetSound(kAudioBufferSoundBase + i), nullptr);
        EXPECT_EQ(Buffer_Get(buffers[size_t(i)])->refCount, 0);
    }
}

// Neither sound is played, so the fade has to run on the sound records themselves and not on a
// voice.
TEST_F(RuntimeSounds, QueueAndBufferSoundGainsFadeWithTheTick) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_u8, 8000, 0);
    const int32_t sound = Audio_CreateBufferSound(Filled(100), buffer_u8, 8000, 0, 0, 0);
    Audio_SetGain(queue, 0.0f, 100);
    Audio_SetGain(sound, 0.0f, 100);
    Tick(20);
    EXPECT_FLOAT_EQ(Audio_GetSound(queue)->gain, 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetSound(sound)->gain, 0.0f);
}

TEST_F(RuntimeSounds, AFreedQueueReportsItsUnplayedBuffersAsShutDown) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_u8, 8000, 1);
    Audio_QueueSound(queue, Filled(400), 0, 0);
    Audio_QueueSound(queue, Filled(400), 0, 0);
    // The id after the queue names no queue. The refused call also adds no event, since exactly
    // two are counted below.
    EXPECT_EQ(Audio_QueueSound(queue + 1, buffers[0], 0, 0), -1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    // No tick has run since the queue was freed, so the events are posted inside
    // Audio_FreePlayQueue itself.
    ASSERT_EQ(QueueEvents().size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(QueueEvents()[size_t(i)].bufferId, buffers[size_t(i)]);
        EXPECT_EQ(QueueEvents()[size_t(i)].shutdown, 1);
    }
    EXPECT_EQ(Audio_GetSound(queue), nullptr);
    // Queues refuse a channel value of 3 just as buffer sounds do, and 32-bit samples as well.
    EXPECT_EQ(Audio_CreatePlayQueue(buffer_u8, 8000, 3), -1);
    EXPECT_EQ(Audio_CreatePlayQueue(buffer_s32, 8000, 0), -1);
}

TEST_F(RuntimeSounds, StreamsNameExistingFilesAndVanishWhenDestroyed) {
    EXPECT_EQ(Audio_CreateStream("no_such_stream.ogg"), -1);
    WriteProgramFile("runtime_stream.ogg", MakeOgg(4410, 1, 22050));
    const int32_t stream = Audio_CreateStream("runtime_stream.ogg");
    ASSERT_EQ(stream, kAudioStreamBase);
    const AudioSound* sound = Audio_GetSound(stream);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->streamed);
    // The file lies in the program folder, so the stored path is searched for the name instead of
    // being compared with it.
    EXPECT_NE(std::string(sound->path).find("runtime_stream.ogg"), std::string::npos);

    // Neither an unused stream slot nor an id from the voice range counts as a stream.
    EXPECT_EQ(Audio_DestroyStream(stream + 5), -1);
    EXPECT_EQ(Audio_DestroyStream(kAudioVoiceBase), -1);
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr);
    Tick();
    // The slot is free again once the tick has let the record go.
    EXPECT_EQ(Audio_CreateStream("runtime_stream.ogg"), stream);
}

}  // namespace

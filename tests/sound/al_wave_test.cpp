// tests/sound/al_wave_test.cpp: the RIFF WAVE reader and raw PCM buffers.
#include "sound/mixer/al_records.h"
#include "tests/sound/mixer_fixture.h"
#include "tests/sound/wave_bytes.h"

namespace {

using wave_bytes::Chunk;
using wave_bytes::File;
using wave_bytes::Format;

// The bytes are little-endian pairs, so the samples are 1, 2, 3 and 4 and the chunk holds 8 bytes.
const std::vector<uint8_t> kFourFrames = {1, 0, 2, 0, 3, 0, 4, 0};  // 16-bit mono

// A WAVE file is accepted only when a usable PCM format chunk comes before its data; other chunks
// in between are stepped over. The buffer points into the bytes it was loaded from, so these must
// outlive its use.
TEST_F(MixerTest, WaveFilesBecomeBuffersOverTheirData) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t channels, bits, frequency, size;  // size 0: no buffer
    };
    const std::vector<uint8_t> stereo8 = {128, 128, 0, 255};
    // Most refusals isolate one cause. The 24-bit row has 3 bytes and the three-channel row 6, a
    // whole frame in each case, so only the layout can be at fault. The third value in a chunk is
    // the length it claims: 9 where 8 bytes follow, and 100 where 2 do. The 3-byte LIST chunk
    // needs a pad byte, and a reader that ignored it would look for the next header one byte too
    // early.
    const Case kCases[] = {
        {"mono 16-bit", File({{"fmt ", Format(1, 1, 22050, 16)}, {"data", kFourFrames}}), 1, 16, 22050, 8},
        {"stereo 8-bit", File({{"fmt ", Format(1, 2, 8000, 8)}, {"data", stereo8}}), 2, 8, 8000, 4},
        {"an 18-byte format chunk", File({{"fmt ", Format(1, 1, 44100, 16, 2)}, {"data", kFourFrames}}), 1, 16, 44100, 8},
        {"an odd chunk before, with its pad byte",
         File({{"LIST", {1, 2, 3}}, {"fmt ", Format(1, 1, 48000, 16)}, {"data", kFourFrames}}), 1, 16, 48000, 8},
        {"data before the format", File({{"data", kFourFrames}, {"fmt ", Format(1, 1, 22050, 16)}}), 0, 0, 0, 0},
        {"float samples (tag 3)", File({{"fmt ", Format(3, 1, 22050, 32)}, {"data", kFourFrames}}), 0, 0, 0, 0},
        {"a format chunk under 16 bytes", File({{"fmt ", {1, 0, 1, 0}}, {"data", kFourFrames}}), 0, 0, 0, 0},
        {"24-bit samples", File({{"fmt ", Format(1, 1, 22050, 24)}, {"data", {0, 0, 0}}}), 0, 0, 0, 0},
        {"three channels", File({{"fmt ", Format(1, 3, 22050, 16)}, {"data", {0, 0, 0, 0, 0, 0}}}), 0, 0, 0, 0},
        {"data that is not whole frames", File({{"fmt ", Format(1, 1, 22050, 16)}, {"data", {1, 2, 3}}}), 0, 0, 0, 0},
        {"empty data", File({{"fmt ", Format(1, 1, 22050, 16)}, {"data", {}}}), 0, 0, 0, 0},
        {"data longer than the file", File({{"fmt ", Format(1, 1, 22050, 16)}, {"data", kFourFrames, 9}}), 0, 0, 0, 0},
        {"a chunk longer than the file", File({{"fmt ", Format(1, 1, 22050, 16)}, {"LIST", {1, 2}, 100}}), 0, 0, 0, 0},
        {"no data chunk", File({{"fmt ", Format(1, 1, 22050, 16)}}), 0, 0, 0, 0},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, 0, 0, 0},
        {"not WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 0, 0, 0, 0},
        {"three bytes", {'R', 'I', 'F'}, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // This is the id the next new buffer would get. Reading it before the load lets the test
        // ask afterwards whether a refused file used it and left a buffer behind.
        const ALuint nextId = context->nextBufferId;
        const ALuint id = Wave_LoadBuffer(c.bytes.data(), int32_t(c.bytes.size()));
        // Refused files have no properties to compare, so the row ends here.
        if (c.size == 0) {
            EXPECT_EQ(id, 0u);
            EXPECT_FALSE(alIsBuffer(nextId)) << "a refused file leaves no buffer behind";
            continue;
        }
        ASSERT_NE(id, 0u);
        ALint value = 0;
        alGetBufferi(id, AL_CHANNELS, &value);
        EXPECT_EQ(value, c.channels);
        alGetBufferi(id, AL_BITS, &value);
        EXPECT_EQ(value, c.bits);
        alGetBufferi(id, AL_FREQUENCY, &value);
        EXPECT_EQ(value, c.frequency);
        alGetBufferi(id, AL_SIZE, &value);
        EXPECT_EQ(value, c.size);
        // Both ends are checked: the data must start inside the file's bytes, and its full size
        // must fit before their end.
        const uint8_t* data = static_cast<const uint8_t*>(Buffer(id)->data);
        EXPECT_GE(data, c.bytes.data());
        EXPECT_LE(data + c.size, c.bytes.data() + c.bytes.size()) << "the buffer refers to the file's own bytes";
    }
}

// The 8 bytes are whole frames for every real layout in the table, including one frame of 4
// channels at 16 bits and two of mono at 32 bits. The refusals therefore come from the channel and
// bit counts. The row with 0 channels matters because its frame would be 0 bytes long, which no
// size can be divided by.
TEST_F(MixerTest, RawPcmBuffersTakeMonoAndStereoOf8Or16Bits) {
    struct Case {
        int32_t channels, bits;
        ALenum format;  // 0: refused
    };
    constexpr Case kCases[] = {
        {1, 8, AL_FORMAT_MONO8}, {1, 16, AL_FORMAT_MONO16}, {2, 8, AL_FORMAT_STEREO8}, {2, 16, AL_FORMAT_STEREO16},
        {1, 32, 0},              {4, 16, 0},                {0, 8, 0},
    };
    const uint8_t data[8] = {};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels of " << c.bits << " bits");
        const ALuint id = Wave_CreateBuffer(data, sizeof data, c.channels, c.bits, 11025);
        if (c.format == 0) {
            EXPECT_EQ(id, 0u);
            continue;
        }
        ASSERT_NE(id, 0u);
        EXPECT_EQ(Buffer(id)->format, c.format);
        // Like the WAVE loader, this call keeps the caller's pointer and makes no copy.
        EXPECT_EQ(Buffer(id)->data, data);
    }
}

}  // namespace

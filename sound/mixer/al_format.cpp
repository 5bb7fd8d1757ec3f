// sound/mixer/al_format.cpp: the sample format table.
#include "sound/mixer/al_format.h"

namespace {
// One row ties a format value to its layout and says whether alBufferData takes it.
struct FormatRow {
    ALenum format;
    AlFormatInfo info;
    bool buffers;  // a buffer may hold it; the rest serve as device output formats
};

constexpr FormatRow kFormats[] = {
    {AL_FORMAT_MONO8, {1, 1}, true},
    {AL_FORMAT_MONO16, {1, 2}, true},
    {AL_FORMAT_STEREO8, {2, 1}, true},
    {AL_FORMAT_STEREO16, {2, 2}, true},
    {AL_FORMAT_QUAD8, {4, 1}, false},
    {AL_FORMAT_QUAD16, {4, 2}, false},
    {AL_FORMAT_QUAD32, {4, 4}, false},
    {AL_FORMAT_51CHN8, {6, 1}, false},
    {AL_FORMAT_51CHN16, {6, 2}, false},
    {AL_FORMAT_51CHN32, {6, 4}, false},
    {AL_FORMAT_61CHN8, {7, 1}, false},
    {AL_FORMAT_61CHN16, {7, 2}, false},
    {AL_FORMAT_61CHN32, {7, 4}, false},
    {AL_FORMAT_71CHN8, {8, 1}, false},
    {AL_FORMAT_71CHN16, {8, 2}, false},
    {AL_FORMAT_71CHN32, {8, 4}, false},
    {AL_FORMAT_QUAD8_LOKI, {4, 1}, false},
    {AL_FORMAT_QUAD16_LOKI, {4, 2}, false},
    {AL_FORMAT_MONO_FLOAT32, {1, 4}, true},
    {AL_FORMAT_STEREO_FLOAT32, {2, 4}, true},
    {AL_FORMAT_MONO_DOUBLE_EXT, {1, 8}, true},
    {AL_FORMAT_STEREO_DOUBLE_EXT, {2, 8}, true},
};

// The result points into the constant table, so it stays valid for the whole run. It is null for a
// value without a row, 0 included.
const FormatRow* Find(ALenum format) {
    for (const FormatRow& row : kFormats) {
        if (row.format == format) return &row;
    }
    return nullptr;
}
}  // namespace

AlFormatInfo AlFormat_Info(ALenum format) {
    const FormatRow* row = Find(format);
    // Zeros rather than an error: a caller that divides by the frame size must rule out unknown
    // formats first.
    return row ? row->info : AlFormatInfo{0, 0};
}

bool AlFormat_IsBufferFormat(ALenum format) {
    const FormatRow* row = Find(format);
    // Unknown values and output-only formats both give false: AL_FORMAT_QUAD16 has a row with 4
    // channels of 2 bytes, yet no buffer may hold it.
    return row && row->buffers;
}

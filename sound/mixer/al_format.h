// sound/mixer/al_format.h: what a sample format value means: channels and bytes per sample.
#pragma once

#include <cstdint>

#include "sound/mixer/al.h"

struct AlFormatInfo {
    int32_t channels;        // 0 for a value that is no format
    int32_t bytesPerSample;  // 1 unsigned (128 silent), 2 signed little-endian, 4 float, 8 double
};

AlFormatInfo AlFormat_Info(ALenum format);
// The formats a buffer takes: mono and stereo of 8 or 16 bits, float or double.
bool AlFormat_IsBufferFormat(ALenum format);

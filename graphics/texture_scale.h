// graphics/texture_scale.h: the global texture scale divisor ("texture_global_scale"); PNG decoding halves by it.
#pragma once

extern int TextureScaleDivisor;  // 1 at start; scripts may raise it

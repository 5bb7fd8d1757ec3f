// graphics/texture_scale.cpp: the global texture scale divisor.
#include "graphics/texture_scale.h"

int TextureScaleDivisor = 1;

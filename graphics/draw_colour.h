// graphics/draw_colour.h: the draw colour, alpha and depth every 2D draw reads. Main thread only.
#pragma once

#include <cstdint>

struct DrawColourData {
    uint32_t colour = 0xFF000000u;  // device colour 0xAARRGGBB, alpha folded in
    int32_t alpha = 255;
    float offsetX = 1.0f, offsetY = 1.0f;  // added to primitive vertices; nothing changes them
    // z of every 2D vertex; the projection code owns changes to it.
    float depth = 0.0f;
    bool cornerIds = false;  // shader_enable_corner_id
};
extern DrawColourData DrawColour;

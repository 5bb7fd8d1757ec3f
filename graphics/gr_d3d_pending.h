// graphics/gr_d3d_pending.h: the graphics modules the device layer calls, in one include.
#pragma once

#include <cstdint>

#include "graphics/debug_overlay.h"
#include "graphics/projection.h"
#include "graphics/shader.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"

struct Matrix4x4;
struct TexturePage;


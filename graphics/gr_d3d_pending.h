// graphics/gr_d3d_pending.h: what the device layer calls in graphics modules and shell services that
// do not exist yet. Each declaration moves to its module when that module brings the real one.
#pragma once

#include <cstdint>

#include "graphics/debug_overlay.h"
#include "graphics/projection.h"
#include "graphics/shader.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"

struct Matrix4x4;
struct TexturePage;


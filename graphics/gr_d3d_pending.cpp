// graphics/gr_d3d_pending.cpp: stand-ins for the device layer's calls into modules that do not exist yet.
// Each goes when its module brings the real one; until then frames run with nothing batched.
#include "graphics/gr_d3d_pending.h"

#include <algorithm>

#include "host/gpu/gpu_device.h"
#include "host/system/system.h"

// host/system/system_file.h: opening and reading regular files without blocking or reading without bound, and the machine's identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// host/system/system_file.h: opening and reading regular files without blocking or reading without bound, and the machine's identity.

// tests/fuzz/skeleton_atlas_fuzz.cpp: the skeleton runtime's atlas reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/skeleton/skeleton.h"

// Takes a sum over the accepted atlas's regions, each also looked up by its own name. Being
// volatile, it must be written, so the compiler cannot discard that work.
volatile size_t RegionSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<SkAtlas> atlas(SkAtlas_Read(reinterpret_cast<const char*>(data), size, "dir/", {}, &error));
    if (!atlas) return 0;
    size_t sum = 0;
    for (const auto& r : atlas->regions) sum += r->name.size() + size_t(r->width) + (atlas->FindRegion(r->name) ? 1 : 0);
    RegionSink = sum;
    return 0;
}

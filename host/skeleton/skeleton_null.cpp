// host/skeleton/skeleton_null.cpp: the null back end of the skeleton runtime, which reads nothing, and the active back end.
#include "host/skeleton/skeleton.h"

namespace {

SkAtlas* NullReadAtlas(const char*, size_t, const char*, const SkAtlasPageHooks&, std::string* error) {
    *error = "no skeleton runtime";
    return nullptr;
}

SkSkeletonData* NullReadJson(const char*, size_t, const SkAtlas*, std::string* error) {
    *error = "no skeleton runtime";
    return nullptr;
}

}  // namespace

const SkBackend kSkNullBackend = {NullReadAtlas, NullReadJson};
const SkBackend* SkActiveBackend = &kSkJsonBackend;
void (*SkReportError)(const char*) = [](const char*) {};

// tests/fuzz/achievement_cache_fuzz.cpp: the achievement cache file's posts read from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "runner/achievement_cache.h"

volatile size_t PostSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Achievements_Reset();
    size_t sum = size_t(AchievementCache_Parse(data, size));
    for (const AchievementPost& post : Achievements.pending) sum += post.name.size() + post.value + uint32_t(post.kind);
    Achievements_Reset();
    PostSink = sum;
    return 0;
}

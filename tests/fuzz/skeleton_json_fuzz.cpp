// tests/fuzz/skeleton_json_fuzz.cpp: the skeleton runtime's JSON reader on arbitrary bytes, then a pose of what it accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/skeleton/skeleton.h"
#include "tests/fixtures/skeleton_fixture.h"

// Rejected input ends right after the read. Accepted data is declared before the skeleton and the
// animation state that point into it, so it is destroyed after them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    // Read once from the fixture and kept for the whole process, so every input resolves its
    // attachments against the same atlas.
    static SkAtlas* atlas = SkAtlas_Read(kSkeletonFixtureAtlas, std::strlen(kSkeletonFixtureAtlas), "", {}, &error);
    std::unique_ptr<SkSkeletonData> skeletonData(
        SkSkeletonData_ReadJson(reinterpret_cast<const char*>(data), size, atlas, &error));
    if (!skeletonData) return 0;
    // Whatever reads must also pose: every animation at a few times, with the bounds.
    SkSkeleton skeleton(skeletonData.get());
    SkAnimationStateData stateData(skeletonData.get());
    SkAnimationState state(&stateData);
    state.listener = [](SkAnimationState*, int32_t, int32_t, const SkEvent*, int32_t) {};
    for (const SkAnimation& a : skeletonData->animations) {
        state.SetAnimation(0, &a, true);
        // The steps add up to 0, 0.3, 2.0 and 1.5, so the last one runs time backwards.
        for (float step : {0.0f, 0.3f, 1.7f, -0.5f}) {
            state.Update(step);
            state.Apply(&skeleton);
        }
    }
    // Each skin replaces the one before, so the bounds and vertices below are computed with the
    // last one set.
    for (const auto& skin : skeletonData->skins) skeleton.SetSkin(skin.get());
    skeleton.SetSlotsToSetupPose();
    skeleton.UpdateWorldTransform();
    SkBounds bounds;
    bounds.Update(skeleton, true);
    bounds.ContainsPoint(0, 0);
    bounds.IntersectsSegment(-100, -100, 100, 100);
    for (const SkSlot& slot : skeleton.slots) {
        if (!slot.attachment) continue;
        // Sized per attachment, because the vertices are written straight into this buffer.
        std::vector<float> world(SkAttachment_WorldLength(*slot.attachment));
        SkAttachment_WorldVertices(*slot.attachment, skeleton, slot, world.data());
    }
    return 0;
}

// world/skeleton_builtins.cpp: the skeleton built-ins as they answer for an instance without a skeleton
// state and a sprite that is not drawn as a skeleton.
#include "world/skeleton_builtins.h"

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

// Routines that only set the result they give without a skeleton state.
#define SKELETON_NUMBER_ROUTINES(X)         \
    X(F_SkeletonAnimationSet, 0.0)          \
    X(F_SkeletonAnimationMix, -1.0)         \
    X(F_SkeletonAnimationSetExt, -1.0)      \
    X(F_SkeletonAnimationGetDuration, 0.0)  \
    X(F_SkeletonAnimationGetFrames, 0.0)    \
    X(F_SkeletonAnimationClear, 0.0)        \
    X(F_SkeletonSkinSet, -1.0)              \
    X(F_SkeletonAttachmentSet, -1.0)        \
    X(F_SkeletonAttachmentCreate, -1.0)     \
    X(F_SkeletonCollisionDrawSet, -1.0)     \
    X(F_SkeletonBoneDataGet, -1.0)          \
    X(F_SkeletonBoneDataSet, -1.0)          \
    X(F_SkeletonBoneStateGet, -1.0)         \
    X(F_SkeletonBoneStateSet, -1.0)         \
    X(F_DrawSkeleton, -1.0)                 \
    X(F_DrawSkeletonTime, -1.0)             \
    X(F_DrawSkeletonCollision, -1.0)        \
    X(F_SkeletonAnimationGetFrame, -1.0)    \
    X(F_SkeletonAnimationSetFrame, 0.0)     \
    X(F_SkeletonGetNumBounds, 0.0)

#define DEFINE_NUMBER_ROUTINE(name, value) \
    void name(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, value); }
SKELETON_NUMBER_ROUTINES(DEFINE_NUMBER_ROUTINE)
#undef DEFINE_NUMBER_ROUTINE

namespace {

void SetEmptyString(RValue* result) { RValue_SetString(result, ""); }

// The list built-ins refuse every sprite: none is a skeleton here.
void NotASkeleton(RValue* result, const char* message) {
    RValue_AssignReal(result, -1.0);
    Error_BuildReport(message, 0);
}

}  // namespace

void F_SkeletonAnimationGet(RValue* result, CInstance*, CInstance*, int, RValue*) { SetEmptyString(result); }

void F_SkeletonSkinGet(RValue* result, CInstance*, CInstance*, int, RValue*) { SetEmptyString(result); }

void F_SkeletonAttachmentGet(RValue* result, CInstance*, CInstance*, int, RValue*) { SetEmptyString(result); }

void F_DrawSkeletonInstance(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const int32_t id = Argument_GetInt32(args, 0);
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    if (!instance->GetSkeletonInstance())
        DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
}

void F_SkeletonAnimationList(RValue* result, CInstance*, CInstance*, int, RValue*) {
    NotASkeleton(result, "skeleton_animation_list: Sprite is not a Skeleton");
}

void F_SkeletonSkinList(RValue* result, CInstance*, CInstance*, int, RValue*) {
    NotASkeleton(result, "skeleton_skin_list: Sprite is not a Skeleton");
}

void F_SkeletonSlotData(RValue* result, CInstance*, CInstance*, int, RValue*) {
    NotASkeleton(result, "skeleton_slot_map: Sprite is not a Skeleton");
}

void F_SkeletonGetMinmax(RValue* result, CInstance*, CInstance*, int, RValue*) {
    const double zeros[4] = {0, 0, 0, 0};
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 4, zeros);
}

void F_SkeletonGetBounds(RValue* result, CInstance*, CInstance*, int, RValue*) {
    const RealOrText none[2] = {{0.0, nullptr}, {0.0, ""}};
    RValue_FreeIfNeeded(result);
    RValue_SetValueArray(result, 2, none);
}

// world/skeleton_builtins.h: the skeleton_* and draw_skeleton* built-ins over the calling instance's
// skeleton state and over skeleton sprites.
#pragma once

#include "core/builtin_registry.h"

// Serves skeleton_animation_get and skeleton_animation_get_ext.
void F_SkeletonAnimationGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives 1 when the caller has skeleton state and 0 when it has none.
void F_SkeletonAnimationSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationMix(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reports missing state as -1, where F_SkeletonAnimationSet reports 0; comparing with 1 works for
// both.
void F_SkeletonAnimationSetExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationGetDuration(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationGetFrames(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is 0 in every case, so it carries no success signal.
void F_SkeletonAnimationClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSkinSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSkinGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Accepts either a string or a sprite index as its second argument.
void F_SkeletonAttachmentSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAttachmentGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAttachmentCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonCollisionDrawSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The four bone routines take a name and a map index, and separate missing state (-1) from a
// refused request (0).
void F_SkeletonBoneDataGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneDataSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneStateGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneStateSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The four draw routines leave -1 in the result whether or not they draw.
void F_DrawSkeleton(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSkeletonTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The first argument is an instance id here, not a sprite index as in the other draw routines.
void F_DrawSkeletonInstance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSkeletonCollision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The three list routines take a sprite index and the index of an existing list, and deliver their
// output through that list, not through the result.
void F_SkeletonAnimationList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSkinList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSlotData(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns -1 without skeleton state.
void F_SkeletonAnimationGetFrame(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationSetFrame(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is an array of four numbers, all 0 when no extent is available.
void F_SkeletonGetMinmax(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonGetNumBounds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is an array of at least two entries, the count and the name, followed by any
// coordinates.
void F_SkeletonGetBounds(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

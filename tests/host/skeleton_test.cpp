// tests/host/skeleton_test.cpp: the skeleton runtime on a skeleton of our own: reading, bone transforms posed at
// chosen times against hand-computed values, mixing, events, skins, bounds, and refused input.
#include "host/skeleton/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/skeleton_fixture.h"

namespace {

// Fixture that reads the atlas and the JSON, then builds a skeleton and an animation state on
// them. Members are declared in the order they are built, because C++ destroys them in reverse:
// the state goes first and the atlas last, so nothing outlives the object it was made from. Tests
// pose the skeleton either through Step, which runs the track state, or by calling
// SkAnimation_Apply themselves.
class SkeletonRuntime : public ::testing::Test {
protected:
    // The atlas has to be read first, since the JSON reader takes it as an argument. A failed
    // ASSERT here makes gtest skip the test body, so the tests can use the members without null
    // checks.
    void SetUp() override {
        std::string error;
        atlas.reset(SkAtlas_Read(kSkeletonFixtureAtlas, std::strlen(kSkeletonFixtureAtlas), "", {}, &error));
        ASSERT_TRUE(atlas) << error;
        data.reset(SkSkeletonData_ReadJson(kSkeletonFixtureJson, std::strlen(kSkeletonFixtureJson), atlas.get(), &error));
        ASSERT_TRUE(data) << error;
        skeleton = std::make_unique<SkSkeleton>(data.get());
        stateData = std::make_unique<SkAnimationStateData>(data.get());
        state = std::make_unique<SkAnimationState>(stateData.get());
        // A process-wide switch, not part of the skeleton. It is reset here and in TearDown so
        // that a test that turns it on cannot mirror the one after it.
        SkYDown = false;
    }
    void TearDown() override { SkYDown = false; }

    // The name must be one the data has: the index goes straight into the array. The reference is
    // to the live bone, so it shows the pose as of the last update.
    const SkBone& Bone(const char* name) const { return skeleton->bones[size_t(data->FindBone(name))]; }
    // One frame in the order the runtime needs: advance the track times, write the resulting local
    // pose into the skeleton, then derive the world transforms from it. Without the last call
    // worldX and worldY would still belong to the previous pose.
    void Step(float seconds) {
        state->Update(seconds);
        state->Apply(skeleton.get());
        skeleton->UpdateWorldTransform();
    }

    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    std::unique_ptr<SkSkeleton> skeleton;
    std::unique_ptr<SkAnimationStateData> stateData;
    std::unique_ptr<SkAnimationState> state;
};

TEST_F(SkeletonRuntime, TheAtlasAndTheDataReadAsWritten) {
    // The size checks are ASSERTs because the lines after them index into these arrays.
    ASSERT_EQ(atlas->pages.size(), 1u);
    EXPECT_EQ(atlas->pages[0]->width, 64);
    const SkAtlasRegion* hat = atlas->FindRegion("hat");
    ASSERT_NE(hat, nullptr);
    // On a page 64 wide these are columns 32 and 48, so the hat is 16 pixels across.
    EXPECT_FLOAT_EQ(hat->u, 0.5f);
    EXPECT_FLOAT_EQ(hat->u2, 0.75f);
    EXPECT_FLOAT_EQ(hat->v2, 0.5f);

    ASSERT_EQ(data->bones.size(), 3u);
    // Parents are held as indexes into the same array: bone 2 hangs from bone 1.
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_EQ(data->slots[1].attachment, "hat");
    // A colour byte of 128 becomes 128 / 255, about 0.50196. EXPECT_FLOAT_EQ allows a few units in
    // the last place, so a reader that rounded this to 0.5 would fail.
    EXPECT_FLOAT_EQ(data->slots[1].a, 128.0f / 255.0f);
    ASSERT_EQ(data->skins.size(), 2u);
    EXPECT_EQ(data->defaultSkin->name, "default");
    ASSERT_EQ(data->animations.size(), 2u);
    EXPECT_FLOAT_EQ(data->FindAnimation("wave")->duration, 1.0f);
    EXPECT_FLOAT_EQ(data->FindAnimation("slide")->duration, 2.0f);
    EXPECT_EQ(data->events[0].stringValue, "left");
    // Setup attachments come from the default skin.
    EXPECT_EQ(skeleton->slots[1].attachment->name, "hat");
    EXPECT_EQ(skeleton->slots[2].attachment->kind, kSkBoundingBox);
}

TEST_F(SkeletonRuntime, BonesPosedAtChosenTimesMatchHandComputedTransforms) {
    struct Case {
        float time;
        bool yDown;
        float armRotation, handX, handY, handRotation;
    };
    // Both components of a 20 unit offset turned by 45 degrees: 20 * 0.7071 = 14.142.
    const float r45 = 20.0f * std::sqrt(0.5f);
    // The arm sits at (10, 0) and the hand 20 further along it, with 90 degrees of its own. At 0.5
    // s the arm stands at 90, so the hand is at (10, 0 + 20) and turned 90 + 90 = 180. At 0.25 s
    // the arm is at 45 and the hand at (24.142, 14.142), turned 135.
    const Case cases[] = {
        {0.0f, false, 0, 30, 0, 90},
        {0.25f, false, 45, 10 + r45, r45, 135},
        {0.5f, false, 90, 10, 20, 180},
        {0.75f, false, 45, 10 + r45, r45, 135},
        {0.25f, true, 45, 10 + r45, -r45, -135},  // mirrored for a y-down screen
        {1.25f, false, 45, 10 + r45, r45, 135},  // looped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << (c.yDown ? " y-down" : ""));
        SkYDown = c.yDown;
        // Starts each case from the setup pose, so no expected value depends on what the case
        // before it left behind.
        skeleton->SetBonesToSetupPose();
        // The true asks for looping: with a duration of 1 s, time 1.25 is sampled as 0.25, which
        // is why those two rows match. The final 1.0 applies the animation at full weight.
        SkAnimation_Apply(*data->FindAnimation("wave"), skeleton.get(), c.time, true, 1.0f);
        skeleton->UpdateWorldTransform();
        EXPECT_NEAR(Bone("arm").rotation, c.armRotation, 1e-3);
        // The arm turns about its own origin, so its position stays put at every sampled time and
        // in both screen directions.
        EXPECT_NEAR(Bone("arm").worldX, 10, 1e-4);
        EXPECT_NEAR(Bone("hand").worldX, c.handX, 1e-3);
        EXPECT_NEAR(Bone("hand").worldY, c.handY, 1e-3);
        float rotation = Bone("hand").WorldRotationX();
        // Brings an angle reported below the half-turn range back by a full turn. The margin of
        // half a degree leaves values near -180 to the next line.
        if (rotation < -180.5f) rotation += 360;
        // A half turn may come out as 180 or -180 depending on rounding, and both are the same
        // direction, so they are folded to 180 here. The y-down result of -135 is far from either
        // and keeps its sign, which is what that row checks.
        if (std::fabs(rotation - 180) < 0.01f || std::fabs(rotation + 180) < 0.01f) rotation = std::fabs(rotation);
        EXPECT_NEAR(rotation, c.handRotation, 1e-2);
        EXPECT_NEAR(Bone("hand").WorldScaleX(), 2, 1e-4);
    }
}

TEST_F(SkeletonRuntime, PositionFlipAndRootTransformReachTheWorld) {
    skeleton->x = 100;
    skeleton->y = 50;
    // The flip mirrors the bones about the skeleton's own position, not about the world's origin:
    // the arm goes to 100 - 10 = 90 and the hand to 100 - 30 = 70, while y stays at 50.
    skeleton->flipX = true;
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("arm").worldX, 90, 1e-4);
    EXPECT_NEAR(Bone("hand").worldX, 70, 1e-4);
    EXPECT_NEAR(Bone("hand").worldY, 50, 1e-4);
    // A scale on the root stretches the whole chain below it: the hand's 30 becomes 90, and 100 +
    // 90 = 190.
    skeleton->bones[0].scaleX = 3;
    skeleton->flipX = false;
    skeleton->UpdateWorldTransform();
    EXPECT_NEAR(Bone("hand").worldX, 190, 1e-4);
}

TEST_F(SkeletonRuntime, MixingBlendsTheOutgoingAnimationUntilTheMixEnds) {
    // The mix belongs to the ordered pair, from wave to slide. The change back from slide to wave
    // further down has none and so is immediate. An unknown animation name is reported by
    // returning false.
    ASSERT_TRUE(stateData->SetMixByName("wave", "slide", 1.0f));
    EXPECT_FALSE(stateData->SetMixByName("wave", "nothing", 1.0f));
    state->SetAnimation(0, data->FindAnimation("wave"), true);
    // Moves wave to 0.25 s before the change, so that the outgoing animation has a time of its own
    // to carry on from.
    Step(0.25f);
    state->SetAnimation(0, data->FindAnimation("slide"), true);
    ASSERT_NE(state->Current(0)->previous, nullptr);
    // Both animations advance while they mix: wave goes from 0.25 to 0.75 s, slide from 0 to 0.5
    // s. Half of the 1 s mix has passed, so slide's x of 10 counts for 5.
    Step(0.5f);
    // wave at 0.75 s puts the arm at 45; slide at 0.5 s wants x = 10, half mixed in.
    EXPECT_NEAR(Bone("arm").rotation, 45, 1e-3);
    EXPECT_NEAR(Bone("root").x, 5, 1e-4);
    // Slide is now at 1.1 s, past the 1 s mix, so the outgoing entry is dropped and slide counts
    // in full: at 20 units a second, x = 22.
    Step(0.6f);
    EXPECT_EQ(state->Current(0)->previous, nullptr);
    EXPECT_NEAR(Bone("root").x, 22, 1e-4);
    // Without a mix set the change is immediate.
    state->SetAnimation(0, data->FindAnimation("wave"), true);
    EXPECT_EQ(state->Current(0)->previous, nullptr);
    // A second track plays over the first.
    state->SetAnimation(0, data->FindAnimation("wave"), true);
    state->SetAnimation(1, data->FindAnimation("slide"), true);
    // Both tracks start at 0 here, so slide is at 1 s on track 1 and puts the root at x = 20 on
    // top of wave.
    Step(1.0f);
    EXPECT_NEAR(Bone("root").x, 20, 1e-4);
    EXPECT_EQ(skeleton->slots[1].attachment->name, "hat2");
    state->ClearTrack(1);
    EXPECT_EQ(state->Current(1), nullptr);
}

// A copy of what the listener was told. Names and texts are held as strings, so the checks after
// the steps do not depend on the event pointer passed to the callback.
struct Heard {
    int32_t track, kind, loop;
    std::string name, text;
    int32_t intValue;
    float floatValue;
};
// Shared with the listener, which captures nothing and therefore cannot reach a local of the test.
// It outlives the test, hence the clear at its start.
std::vector<Heard> Events;

TEST_F(SkeletonRuntime, EventsFireOnceEachTimeTheirKeyIsPassed) {
    Events.clear();
    state->listener = [](SkAnimationState*, int32_t track, int32_t kind, const SkEvent* e, int32_t loop) {
        Events.push_back({track, kind, loop, e->data->name, e->stringValue, e->intValue, e->floatValue});
    };
    state->SetAnimation(0, data->FindAnimation("wave"), true);
    // Each row is a step and the total heard after it. The totals fit a key at 0.5 s in a 1 s
    // loop: the track stands at 0.25, 0.5, 0.6, 0.6, 1.1, 1.6, 1.4, 1.5 and 4.5 s. Landing exactly
    // on the key fires it, and leaving it or standing still does not fire it again. Stepping back
    // is silent, but the key is heard again on the way forward. The last step passes 2.5, 3.5 and
    // 4.5 s, so one long step fires three.
    const struct {
        float step;
        size_t heard;
    } steps[] = {{0.25f, 0}, {0.25f, 1}, {0.1f, 1}, {0.0f, 1}, {0.5f, 1}, {0.5f, 2}, {-0.2f, 2}, {0.1f, 3}, {3.0f, 6}};
    for (const auto& s : steps) {
        Step(s.step);
        EXPECT_EQ(Events.size(), s.heard) << "after a step of " << s.step;
    }
    // Stops the test here if nothing was heard, before the first entry is read.
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events[0].kind, kSkEventNotification);
    EXPECT_EQ(Events[0].name, "step");
    EXPECT_EQ(Events[0].intValue, 3);
    EXPECT_FLOAT_EQ(Events[0].floatValue, 1.5f);
    EXPECT_EQ(Events[0].text, "");  // the key's own empty string; the engine falls back to the data's
    // Loops count from 0: the second firing, at 1.5 s, falls in the second pass.
    EXPECT_EQ(Events[1].loop, 1);
}

TEST_F(SkeletonRuntime, SkinsAndAttachmentsAreFoundByName) {
    // A skin the data lacks is refused with false.
    EXPECT_FALSE(skeleton->SetSkinByName("blue"));
    ASSERT_TRUE(skeleton->SetSkinByName("red"));
    // Puts the setup attachments back with the red skin in place, so that the name "hat" now leads
    // to the red skin's own hat.
    skeleton->SetSlotsToSetupPose();
    const SkAttachment* hat = skeleton->slots[1].attachment;
    ASSERT_NE(hat, nullptr);
    EXPECT_FLOAT_EQ(hat->x, 4);  // the red skin's hat
    // A name the current skin does not have is looked up in the default skin before null is
    // returned, as the next check shows for a name neither has.
    EXPECT_EQ(skeleton->GetAttachment(1, "hat2")->path, "body");  // from the default skin
    EXPECT_EQ(skeleton->GetAttachment(1, "nothing"), nullptr);
    // Region corners: a 16 x 16 hat at x 4 through the hand (at (30, 0), turned 90, x scale 2).
    skeleton->UpdateWorldTransform();
    // Four corners as x, y pairs, starting at the bottom left. That corner's local x of -4 is the
    // centre at 4 less half the width of 16, and its y of -8 is half the height below 0.
    float corners[8];
    SkAttachment_WorldVertices(*hat, *skeleton, skeleton->slots[1], corners);
    // Bottom left (-4, -8) in the hand's space: x' = 30 + 8, y' = -4 * 2 = -8.
    EXPECT_NEAR(corners[0], 38, 1e-4);
    EXPECT_NEAR(corners[1], -8, 1e-4);
}

TEST_F(SkeletonRuntime, BoundsFollowTheBoundingBoxes) {
    SkBounds bounds;
    // Moves the whole skeleton by 5, so the limits below show that the box is measured in world
    // space: it covers x from -11 to 21 and y from -16 to 16.
    skeleton->x = 5;
    skeleton->UpdateWorldTransform();
    bounds.Update(*skeleton, true);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_EQ(bounds.boxes[0]->name, "box");
    EXPECT_FLOAT_EQ(bounds.minX, -11);
    EXPECT_FLOAT_EQ(bounds.maxY, 16);
    // The point tested is the segment's first end, (x1, y1). Both queries return an index of zero
    // or more for a hit and -1 for none, which is why the results are compared with 0.
    struct Case {
        float x1, y1, x2, y2;
        bool point, segment;
    };
    // The right edge is at x = 21: 20 is inside and 22 outside. The segment test looks for a
    // crossing of the outline, so it can fail where the point test succeeds, as in the wholly
    // inside row.
    const Case cases[] = {
        {20, 0, 40, 0, true, true},       // inside, and a segment leaving
        {22, 0, 40, 0, false, false},     // outside, and a segment going away
        {-30, 0, 40, 0, false, true},     // a segment crossing all of it
        {0, 0, 1, 1, true, false},        // a segment wholly inside touches no edge
        {30, -30, 21, -16, false, true},  // ending on a corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        EXPECT_EQ(bounds.ContainsPoint(c.x1, c.y1) >= 0, c.point);
        EXPECT_EQ(bounds.IntersectsSegment(c.x1, c.y1, c.x2, c.y2) >= 0, c.segment);
    }
    // Taking the attachment off the slot takes its polygon away at the next update: Update
    // rebuilds the list rather than adding to it. The point (0, 0) was inside a moment ago and is
    // now in nothing.
    skeleton->slots[2].attachment = nullptr;
    bounds.Update(*skeleton, true);
    EXPECT_TRUE(bounds.polygons.empty());
    EXPECT_EQ(bounds.ContainsPoint(0, 0), -1);
}

// Bones "root" and "b" (at (10, 0) under root); a mesh and a bounding box whose vertices are weighted between
// them; a region "turned" that the packer stored a quarter turn round; "move" eases root's x from 0 to 100
// over one second by a different curve on each of four bones' keys.
const char* const kCurvesAndWeightsAtlas = R"(
page.png
size: 64,64
turned
  rotate: true
  xy: 0, 0
  size: 32, 16
plain
  xy: 32, 0
  size: 32, 16
)";

// Weighted vertices are written as a bone count followed by bone index, x, y and weight for each
// bone. The mesh's second vertex, "2, 0, 0, 0, 0.5, 1, 0, 10, 0.5", is half of (0, 0) in root's
// space and half of (0, 10) in b's. Three such vertices take 19 numbers here, where plain x, y
// pairs would take 6. The curves of "cubic" and "split" show the two spellings of control points:
// one array of four, or the first in "curve" and the others in "c2" to "c4".
const char* const kCurvesAndWeightsJson = R"({
"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 10},
  {"name": "linear"}, {"name": "stepped"}, {"name": "cubic"}, {"name": "split"}],
"slots": [{"name": "m", "bone": "root", "attachment": "m"}, {"name": "box", "bone": "root", "attachment": "box"},
  {"name": "r", "bone": "root", "attachment": "turned"}],
"skins": {"default": {
  "m": {"m": {"type": "mesh", "path": "turned", "uvs": [0, 0, 1, 0, 1, 1],
    "vertices": [1, 0, 5, 5, 1,  2, 0, 0, 0, 0.5, 1, 0, 10, 0.5,  1, 1, 2, 0, 1], "triangles": [0, 1, 2]}},
  "box": {"box": {"type": "boundingbox", "vertexCount": 3,
    "vertices": [1, 0, 0, 0, 1,  1, 1, 4, 0, 1,  2, 0, 4, 0, 0.25, 1, 0, 0, 0.75]}},
  "r": {"turned": {"width": 32, "height": 16}}
}},
"animations": {"move": {"bones": {
  "linear": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 100}]},
  "stepped": {"translate": [{"time": 0, "x": 0, "curve": "stepped"}, {"time": 1, "x": 100}]},
  "cubic": {"translate": [{"time": 0, "x": 0, "curve": [0.3333333, 0, 0.6666667, 0]}, {"time": 1, "x": 100}]},
  "split": {"translate": [{"time": 0, "x": 0, "curve": 0.3333333, "c2": 1, "c3": 0.6666667, "c4": 1},
    {"time": 1, "x": 100}]}
}}}
})";

// Fixture for the skeleton written out above: the same reading path as SkeletonRuntime but without
// an animation state, as its tests apply the animation or set rotations directly.
class CurvesAndWeights : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        atlas.reset(SkAtlas_Read(kCurvesAndWeightsAtlas, std::strlen(kCurvesAndWeightsAtlas), "", {}, &error));
        ASSERT_TRUE(atlas) << error;
        data.reset(SkSkeletonData_ReadJson(kCurvesAndWeightsJson, std::strlen(kCurvesAndWeightsJson), atlas.get(), &error));
        ASSERT_TRUE(data) << error;
        skeleton = std::make_unique<SkSkeleton>(data.get());
    }
    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    std::unique_ptr<SkSkeleton> skeleton;
};

TEST_F(CurvesAndWeights, KeysEaseByTheirCurve) {
    // Control x values of 1/3 and 2/3 make the curve's x its parameter s, so the eased share is the
    // cubic's y at s: s^3 with both control y at 0, 1 - (1 - s)^3 with both at 1.
    const struct {
        const char* bone;
        // Expected x at a quarter and half of the way to 100. For "cubic" 0.25^3 = 0.015625 gives
        // 1.5625, and for "split" 1 - 0.75^3 = 0.578125 gives 57.8125. "stepped" holds its first
        // value until the next key's time.
        float at25, at50;
    } cases[] = {
        {"linear", 25, 50},
        {"stepped", 0, 0},
        {"cubic", 100 * 0.015625f, 100 * 0.125f},
        {"split", 100 * (1 - 0.421875f), 100 * 0.875f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bone);
        // A reference, so it is read anew after each Apply below. The checks are on the bone's
        // local x, which needs no world update.
        const SkBone& bone = skeleton->bones[size_t(data->FindBone(c.bone))];
        SkAnimation_Apply(*data->FindAnimation("move"), skeleton.get(), 0.25f, false, 1.0f);
        // The tolerance asks for the true curve: cut into ten straight pieces, "cubic" would give
        // 1.75 at this time instead of 1.5625.
        EXPECT_NEAR(bone.x, c.at25, 1e-3);
        SkAnimation_Apply(*data->FindAnimation("move"), skeleton.get(), 0.5f, false, 1.0f);
        EXPECT_NEAR(bone.x, c.at50, 1e-3);
        // At the last key's own time the curve no longer matters and all four bones stand at 100,
        // "stepped" included.
        SkAnimation_Apply(*data->FindAnimation("move"), skeleton.get(), 1.0f, false, 1.0f);
        EXPECT_NEAR(bone.x, 100, 1e-3);
    }
}

TEST_F(CurvesAndWeights, WeightedVerticesFollowEachOfTheirBones) {
    const SkSlot& mesh = skeleton->slots[0];
    const SkSlot& box = skeleton->slots[1];
    // The length counts the floats written out, x and y for three vertices, not the numbers in the
    // JSON. The buffer of 6 below relies on it, so the test stops if it differs.
    ASSERT_EQ(SkAttachment_WorldLength(*mesh.attachment), 6u);
    ASSERT_EQ(SkAttachment_WorldLength(*box.attachment), 6u);
    const struct {
        float bRotation;
        // Results are the weighted sums of each bone's world position for the vertex. With b
        // unturned, the box's last vertex is 0.25 * 4 + 0.75 * 10 = 8.5. Turning b leaves that
        // value alone, because the vertex lies at b's origin, while b's share of the mesh's second
        // vertex swings from (10, 10) to (0, 0).
        float mesh[6], box[6];
    } cases[] = {
        {0, {5, 5, 5, 5, 12, 0}, {0, 0, 14, 0, 8.5f, 0}},
        // b turned 90: its (0, 10) lands on (0, 0), its (2, 0) on (10, 2), its (4, 0) on (10, 4).
        {90, {5, 5, 0, 0, 10, 2}, {0, 0, 10, 4, 8.5f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bRotation);
        skeleton->bones[1].rotation = c.bRotation;
        // The vertices are placed with the bones' world transforms, so the new rotation has no
        // effect until this has run.
        skeleton->UpdateWorldTransform();
        float world[6];
        SkAttachment_WorldVertices(*mesh.attachment, *skeleton, mesh, world);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(world[i], c.mesh[i], 1e-4) << "mesh float " << i;
        SkAttachment_WorldVertices(*box.attachment, *skeleton, box, world);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(world[i], c.box[i], 1e-4) << "box float " << i;
    }
    SkBounds bounds;
    // Still the pose of the last case, with b at 90: the box's vertices are (0, 0), (10, 4) and
    // (8.5, 0), so the far corner is (10, 4).
    bounds.Update(*skeleton, true);
    EXPECT_FLOAT_EQ(bounds.maxX, 10);
    EXPECT_FLOAT_EQ(bounds.maxY, 4);
}

TEST_F(CurvesAndWeights, TurnedRegionsTakeTheirPixelsTurned) {
    // "turned" is 32 x 16 stored as 16 x 32 at the page's top left: u 0 .. 0.25, v 0 .. 0.5. Its top left
    // corner sits at the page's bottom left and its top right at the page's top left.
    const SkAtlasRegion* r = atlas->FindRegion("turned");
    EXPECT_FLOAT_EQ(r->u2, 0.25f);
    EXPECT_FLOAT_EQ(r->v2, 0.5f);
    const float corners[8] = {0.25f, 0.5f, 0, 0.5f, 0, 0, 0.25f, 0};  // bottom left, top left, top right, bottom right
    const SkAttachment* region = skeleton->slots[2].attachment;
    // For an image point (u, v) the page point is (0.25 * v, 0.5 * (1 - u)). The top right corner
    // (1, 0) therefore lands on (0, 0) and the bottom left (0, 1) on (0.25, 0.5).
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], corners[i]) << "float " << i;
    // The mesh's image corners (0, 0), (1, 0), (1, 1) are the top left, top right and bottom right.
    const float mesh[6] = {0, 0.5f, 0, 0, 0.25f, 0};
    // The mesh's uvs go through the same quarter turn as the region's corners, since its path
    // names the same atlas region.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(skeleton->slots[0].attachment->meshUvs[size_t(i)], mesh[i]);
    const SkAtlasRegion* plain = atlas->FindRegion("plain");
    // The region after a turned one starts unturned again: 32 + 32 = 64 columns give a u2 of 1,
    // and 16 of 64 rows a v2 of 0.25.
    EXPECT_FALSE(plain->rotate);
    EXPECT_FLOAT_EQ(plain->u2, 1.0f);
    EXPECT_FLOAT_EQ(plain->v2, 0.25f);
}

TEST(SkeletonRuntimeInput, MalformedTextIsRefusedWithAReason) {
    std::string error;
    // A good atlas is needed because several inputs use its "hat" region. Without it they would be
    // refused for a missing region and not for the fault they are meant to show.
    std::unique_ptr<SkAtlas> atlas(SkAtlas_Read(kSkeletonFixtureAtlas, std::strlen(kSkeletonFixtureAtlas), "", {}, &error));
    ASSERT_TRUE(atlas);
    // Each text breaks one rule. In the first mesh, four uv numbers make two vertices, so triangle
    // index 2 points past them. In the weighted mesh the first vertex names bone 3 where there is
    // one bone. In the bounding box the second vertex stops after its x, with y and weight absent.
    const char* const bad[] = {
        "",
        "[1, 2]",
        "{\"bones\": []}",
        "{\"bones\": [{\"name\": \"a\", \"parent\": \"b\"}]}",
        "{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"x\"}]}",
        "{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], "
        "\"skins\": {\"default\": {\"s\": {\"r\": {\"path\": \"missing\"}}}}}",
        "{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"x\": {\"bones\": {\"nobody\": {}}}}}",
        "{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"skins\": {\"default\": "
        "{\"s\": {\"m\": {\"type\": \"mesh\", \"path\": \"hat\", \"uvs\": [0, 0, 1, 1], \"vertices\": [0, 0, 1, 1], "
        "\"triangles\": [0, 1, 2]}}}}}",
        "{\"bones\": [{\"name\": \"a\"}]",  // cut short
        // Weighted vertices naming a bone the skeleton lacks, or running past their array.
        "{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"skins\": {\"default\": "
        "{\"s\": {\"m\": {\"type\": \"mesh\", \"path\": \"hat\", \"uvs\": [0, 0, 1, 1], \"vertices\": [1, 3, 0, 0, 1, 0], "
        "\"triangles\": [0, 1, 1]}}}}}",
        "{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"skins\": {\"default\": "
        "{\"s\": {\"b\": {\"type\": \"boundingbox\", \"vertexCount\": 2, \"vertices\": [1, 0, 0, 0, 1, 1, 0, 0]}}}}}",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Emptied each round, so a reason left by the previous text cannot satisfy the last check.
        error.clear();
        std::unique_ptr<SkSkeletonData> data(SkSkeletonData_ReadJson(text, std::strlen(text), atlas.get(), &error));
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(error.empty());
    }
    // The width does not fit in 32 bits and has to be refused rather than wrapped to some smaller
    // number. The lengths 30 and 11 are the exact sizes of the two texts.
    EXPECT_EQ(SkAtlas_Read("page.png\nsize: 99999999999, 4\n", 30, "", {}, &error), nullptr);
    EXPECT_EQ(SkAtlas_Read("size: 4, 4\n", 11, "", {}, &error), nullptr);
    // The null backend returns nothing even for the text that the real reader accepts.
    EXPECT_EQ(kSkNullBackend.readJson(kSkeletonFixtureJson, std::strlen(kSkeletonFixtureJson), atlas.get(), &error),
              nullptr);
}

}  // namespace

// tests/world/skeleton_builtins_test.cpp: the skeleton built-ins' answers for instances without a
// skeleton state and sprites that are not skeletons: results, arrays and messages.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"
#include "world/instance.h"
#include "world/skeleton_builtins.h"

namespace {

// Without a self argument the routine gets a null instance. A result that holds a string or array
// must be freed by the caller, as Elements does.
RValue Call(BuiltinRoutine routine, std::vector<double> numbers, CInstance* self = nullptr) {
    return builtin_test::CallWithNumbers(routine, numbers, self);
}

// Each element as text ("0", "" ...), to compare mixed arrays.
std::vector<std::string> Elements(RValue array) {
    // Takes over the array and frees it at the end, so a call's result can be passed straight in.
    // The length is not asked for: the first index that RValue_ArrayGet refuses ends the loop.
    // Numbers are cut to whole ones before they become text.
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
        RValue e;
        RValue_SetUndefined(&e);
        if (!RValue_ArrayGet(&e, &array, i)) break;
        out.push_back(e.Kind() == kKindString ? std::string(e.str->text) : std::to_string(int(e.real)));
        RValue_FreeIfNeeded(&e);
    }
    RValue_FreeIfNeeded(&array);
    return out;
}

using SkeletonBuiltins = FatalCapture;

TEST_F(SkeletonBuiltins, AnswersWithoutASkeletonState) {
    CInstance self(0, 0, 100001, 0);
    RValue name = Call(F_SkeletonAnimationGet, {2}, &self);
    ASSERT_EQ(name.Kind(), kKindString);
    EXPECT_STREQ(name.str->text, "");
    RValue_FreeIfNeeded(&name);
    EXPECT_EQ(Call(F_SkeletonAnimationSet, {0}, &self).real, 0);
    EXPECT_EQ(Call(F_SkeletonAnimationGetFrame, {0}, &self).real, -1);
    EXPECT_EQ(Elements(Call(F_SkeletonGetMinmax, {}, &self)), (std::vector<std::string>{"0", "0", "0", "0"}));
    // The bounds array mixes kinds, a number 0 followed by an empty string, which is why the
    // comparison goes through text.
    EXPECT_EQ(Elements(Call(F_SkeletonGetBounds, {0}, &self)), (std::vector<std::string>{"0", ""}));
}

TEST_F(SkeletonBuiltins, ListsRefuseEverySpriteAndDrawInstanceSaysWhatIsMissing) {
    struct Case {
        BuiltinRoutine routine;
        const char* message;
    };
    for (const Case& c : {Case{F_SkeletonAnimationList, "skeleton_animation_list: Sprite is not a Skeleton"},
                          Case{F_SkeletonSkinList, "skeleton_skin_list: Sprite is not a Skeleton"},
                          Case{F_SkeletonSlotData, "skeleton_slot_map: Sprite is not a Skeleton"}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Call(c.routine, {0, 0}).real, -1);
        EXPECT_EQ(TakeFatal(), c.message);
    }

    const std::string log = ::testing::TempDir() + "skeleton_draw_instance.log";
    // The whole file is compared below, so text left by an earlier run must not be there.
    std::remove(log.c_str());
    Console_SetLogFile(TConsole::kDebugLog, log.c_str());
    EXPECT_EQ(Call(F_DrawSkeletonInstance, {-4, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}).real, -1);
    // The log setting outlives this test, so it is reset before the file is read and deleted.
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
    std::ifstream in(log, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Binary mode keeps the newline as written.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "skeleton_draw_instance: could not find specified instance -4\n");
    std::remove(log.c_str());
}

}  // namespace

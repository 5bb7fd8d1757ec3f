// tests/library/random_test.cpp: the generator's words and first draws after seeding, the reductions and the random built-ins.
#include "library/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/library/math_family_fixture.h"

namespace {

using Random = MathFamily;

// Two words stand out: 2147451039 is 0x7FFF809F and 2147475503 is 0x7FFFE02F. Their upper halves
// are filled with ones from a negative value before the top bit is cleared. The other words stay
// below 32768, so a shift without sign fill would change just these two.
TEST_F(Random, SeedingFillsTheWordsWithSignFill) {
    Random_SetSeed(0);
    const uint32_t kWords[16] = {38,   162,   567, 1890, 6210, 20317, 849, 2811, 9218, 30140, 2147451039, 2147475503,
                                 6208, 20311, 829, 2745};
    EXPECT_TRUE(std::equal(kWords, kWords + 16, Random_State().words));
    EXPECT_EQ(Random_State().index, 0);
}

TEST_F(Random, FirstDrawsAfterASeed) {
    struct Case {
        uint32_t seed;
        uint32_t draws[4];
    };
    constexpr Case kCases[] = {
        {0, {3451936207u, 4135062255u, 1095073265u, 2780593969u}},
        {12345, {1715860630u, 540338984u, 2181573377u, 2053762291u}},
    };
    for (const Case& c : kCases) {
        Random_SetSeed(c.seed);
        for (uint32_t expected : c.draws) EXPECT_EQ(Random_Next32(), expected) << c.seed;
    }
}

TEST_F(Random, OldVersionKeepsSeedAndWords) {
    Random_SetSeed(77);
    // This is a copy of the state, not a reference, so it still holds the earlier words after the
    // switch. The two versions differ in one bit of the mask, 0x4.
    const RandomState before = Random_State();
    Random_UseOldVersion(true);
    EXPECT_EQ(Random_State().mask, 0xDA442D20u);
    EXPECT_EQ(Random_GetSeed(), 77u);
    EXPECT_TRUE(std::equal(before.words, before.words + 16, Random_State().words));
    CallReal("random_use_old_version", Reals({0}));
    EXPECT_EQ(Random_State().mask, 0xDA442D24u);
}

// The seed is kept as an unsigned 32-bit number, so -1 reads back as 4294967295. Both spellings of
// randomize return the seed they have just set.
TEST_F(Random, SeedBuiltins) {
    CallReal("random_set_seed", Reals({-1}));
    EXPECT_EQ(CallReal("random_get_seed"), 4294967295.0);
    const double seed = CallReal("randomize");
    EXPECT_EQ(CallReal("random_get_seed"), seed);
    const double again = CallReal("randomise");
    EXPECT_EQ(CallReal("random_get_seed"), again);
}

// The set is sorted, so its first and last elements are the ends reached, and its size shows that
// no integer between them was missed. The widest range has 5 values, and 200 draws from a fixed
// seed reach them all in every run.
TEST_F(Random, IntegerRangesIncludeBothEnds) {
    Random_SetSeed(1);
    struct Case {
        const char* name;
        std::vector<double> args;
        int lo, hi;
    };
    const Case kCases[] = {
        {"irandom", {0}, 0, 0},
        {"irandom", {-3}, -3, 0},
        {"irandom", {2.9}, 0, 2},
        {"irandom_range", {5, 5}, 5, 5},
        {"irandom_range", {7, 3}, 3, 7},
        {"irandom_range", {-2, 2}, -2, 2},
    };
    for (const Case& c : kCases) {
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(Real(d));
            const double r = CallReal(c.name, args);
            ASSERT_EQ(r, std::trunc(r)) << c.name;
            seen.insert(int(r));
        }
        EXPECT_EQ(*seen.begin(), c.lo) << c.name;
        EXPECT_EQ(*seen.rbegin(), c.hi) << c.name;
        EXPECT_EQ(int(seen.size()), c.hi - c.lo + 1) << c.name;
    }
    // A truncated argument draws exactly as its integer.
    Random_SetSeed(9);
    const double a = CallReal("irandom", Reals({2.9}));
    Random_SetSeed(9);
    EXPECT_EQ(CallReal("irandom", Reals({2})), a);
}

// The first bound is included and the second is not, also for negative bounds: random(-5) may give
// 0 but not -5. Reversed bounds are accepted.
TEST_F(Random, RealRanges) {
    Random_SetSeed(3);
    EXPECT_EQ(CallReal("random_range", Reals({4, 4})), 4.0);
    EXPECT_EQ(CallReal("random", Reals({0})), 0.0);
    for (int i = 0; i < 100; ++i) {
        const double r = CallReal("random_range", Reals({10, -10}));
        EXPECT_TRUE(r >= -10 && r < 10) << r;
        const double n = CallReal("random", Reals({-5}));
        EXPECT_TRUE(n <= 0 && n > -5) << n;
    }
    // Reduction of the raw draw: lower word first, sign of the bound.
    Random_SetSeed(0);
    // The second draw, without its top bit, forms the upper half, so v fits 63 bits and is not
    // negative. v % 1000 is 879, and the negative bound makes the result -879.
    const uint64_t v = (uint64_t(4135062255u & 0x7FFFFFFFu) << 32) | 3451936207u;
    EXPECT_EQ(Random_Int64(-1000), -int64_t(v % 1000));
    Random_SetSeed(0);
    // Reseeding brings back the same first draw. Its remainder by 7 is 6, and Random_Int returns
    // it as positive although the bound is negative.
    EXPECT_EQ(Random_Int(-7), int32_t(3451936207u % 7u));
}

TEST_F(Random, ChoosePicksACopyOfOneArgument) {
    Random_SetSeed(5);
    const RandomState before = Random_State();
    EXPECT_EQ(CallReal("choose"), 0.0);
    EXPECT_EQ(Random_State().index, before.index);  // no draw without arguments

    RValue text;
    RValue_InitString(&text, "shared");
    std::set<double> picked;
    for (int i = 0; i < 60; ++i) picked.insert(CallReal("choose", Reals({1, 2, 3})));
    EXPECT_EQ(picked, (std::set<double>{1, 2, 3}));
    // Both arguments share one text, so the pointer check holds whichever is picked. The count of
    // 2 stands for text and r, and each is released below.
    RValue r = builtin_test::Call("choose", {text, text});
    EXPECT_EQ(r.str, text.str);  // the text is shared, not copied
    EXPECT_EQ(text.str->refCount, 2);
    RValue_Free(&r);
    RValue_Free(&text);
}

TEST_F(Random, SameSeedSameSequence) {
    Random_SetSeed(2024);
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) first.push_back(CallReal("random", Reals({100})));
    Random_SetSeed(2024);
    for (double expected : first) EXPECT_EQ(CallReal("random", Reals({100})), expected);
}

}  // namespace

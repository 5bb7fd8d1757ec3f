// tests/graphics/vector_antialias_test.cpp: the vector anti-aliasing level stays within 0 .. 1.
#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "graphics/vector_antialias.h"

namespace {

// Levels go in through the setter built-in and come back through the getter: 0.25 unchanged, 3 as
// 1, -1 as 0.
TEST(VectorAntialias, LevelIsClampedAndReadBack) {
    struct Case {
        double set, read;
    };
    for (const Case c : {Case{0.25, 0.25}, Case{3, 1}, Case{-1, 0}}) {
        SCOPED_TRACE(c.set);
        RValue arg, result;
        RValue_SetReal(&arg, c.set);
        RValue_SetUndefined(&result);
        F_DrawSetSwfAaLevel(&result, nullptr, nullptr, 1, &arg);
        F_DrawGetSwfAaLevel(&result, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(result.real, c.read);
    }
    // The level is global, so the default is put back for other tests.
    GR_SwfAA = SwfAAData{};
}

}  // namespace

// tests/library/math_test.cpp: the math built-ins as one table of cases (snaps, angle wrap, containment), the
// reported errors, min and max by value, the epsilon and the family's registration.
#include "library/math_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/library/math_family_fixture.h"

namespace {

using Math = MathFamily;

// Rows are compared with EXPECT_EQ, which is exact equality, so an expected value must be the very
// double the built-in returns. 0.8414709568023682 is sin(1) rounded to single precision and
// widened again; the double-precision 0.8414709848078965 would fail here.
TEST_F(Math, TableOfCases) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const double nan = std::nan("");
    // The length of args becomes the argument count of the call, so the mean and median rows with
    // {} cover a call without arguments. Several rows pin a choice: median of {1, 2, 3, 4} takes
    // the upper middle value 3. clamp of 5 between 10 and 0 gives 0, since raising to 10 comes
    // before lowering to 0. angle_difference of 10 and 350 wraps -340 to 20, and an exact half
    // turn comes out as -180, not 180.
    const Case kCases[] = {
        // Rounding: ties to even, through a 64-bit integer.
        {"round", {0.5}, 0},
        {"round", {1.5}, 2},
        {"round", {2.5}, 2},
        {"round", {-0.5}, 0},
        {"round", {-2.5}, -2},
        {"round", {1e300}, -9223372036854775808.0},
        {"frac", {-1.25}, -0.25},
        {"sign", {-3}, -1},
        {"sign", {0}, 0},
        {"log2", {8}, 3},
        {"logn", {10, 1000}, std::log(1000.0) / std::log(10.0)},
        {"degtorad", {180}, 3.1415927410125732},
        {"radtodeg", {3.1415927410125732}, 180},
        {"clamp", {5, 10, 0}, 0},
        {"clamp", {5, 0, 10}, 5},
        {"lerp", {2, 4, 0.25}, 2.5},
        {"mean", {}, 0},
        {"mean", {1, 2, 6}, 3},
        {"median", {1, 2, 3, 4}, 3},
        {"median", {5, 1, 3}, 3},
        {"median", {}, 0},
        // Trigonometry in single precision, snapped to 0 below 0.00001.
        {"sin", {1}, 0.8414709568023682},
        {"sin", {3.141592653589793}, 0},
        {"cos", {nan}, 1},  // NaN reads as 0
        {"dcos", {90}, 0},
        {"dsin", {30}, 0.5},
        {"arcsin", {0.5}, 0.5235987901687622},
        {"darcsin", {0.5}, 30},
        {"darccos", {1}, 0},
        {"darctan2", {1, 1}, 45},
        {"arctan2", {0, -1}, 3.1415927410125732},
        // Directions counter-clockwise on a y-down screen.
        {"point_direction", {0, 0, 10, 0}, 0},
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 10, -10}, 45},
        {"point_direction", {3, 3, 3, 3}, 0},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {3.00004, 0}, 3},  // a negligible fraction snaps toward zero
        {"lengthdir_x", {10, 60}, 4.999999523162842},  // one just below a whole number stays
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180},
        {"angle_difference", {720, 0}, 0},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {2, 0, 0, 5}, 0},
        {"dot_product_normalized", {2, 0, 3, 0}, 1},
        // Containment: corners are not sorted for points, edges count as inside.
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},
        {"point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},    // on the first vertex
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},    // on the far edge
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},    // on an edge through the first vertex
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2},  // a shared edge
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {10, 10, 0, 0, -1, -1, 11, 11}, 1},  // corners sorted
        {"rectangle_in_rectangle", {0, 0, 20, 20, 5, 5, 6, 6}, 2},      // destination inside
        {"rectangle_in_rectangle", {0, 4, 20, 6, 9, 0, 11, 10}, 2},     // crossing, no corner inside
        {"rectangle_in_rectangle", {0, 0, 1, 1, 2, 2, 3, 3}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {-10, -10, 20, 20, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_circle", {0, 0, 1, 1, 0, 0, 2}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, 1}, 2},
        {"rectangle_in_circle", {5, 5, 6, 6, 0, 0, 1}, 0},
    };
    for (const Case& c : kCases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        // Many rows share a built-in, so the failure text prints the arguments as well as the
        // name. An expected 0 also accepts -0.0, because the two compare equal.
        EXPECT_EQ(CallReal(c.name, args), c.expected) << c.name << " " << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(TakeFatal(), "");
}

// Fatal errors are captured by the fixture, so the call comes back after reporting and its result
// can be checked too. The degree variants report under the radian name: darcsin(-1.5) names arcsin
// in its message.
TEST_F(Math, ReportedDomainErrorsGiveZero) {
    struct Case {
        const char* name;
        double arg;
        const char* message;
    };
    constexpr Case kCases[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
        {"arcsin", 2, "Error in function arcsin()."},
        {"darcsin", -1.5, "Error in function arcsin()."},
        {"arccos", 2, "Error in function arccos()."},
        {"darccos", 2, "Error in function arccos()."},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(CallReal(c.name, Reals({c.arg})), 0.0) << c.name;
        // The comparison is with the whole captured text, so each row also shows that the message
        // of the row before was taken out. The two arccos rows expect one message each, not two
        // joined.
        EXPECT_EQ(TakeFatal(), c.message) << c.name;
    }
    EXPECT_EQ(CallReal("sqrt", Reals({9})), 3.0);
}

// The arguments are compared as numbers, but the winner comes back as it was passed. The string
// "2" beats the real 3 and stays a string instead of turning into the real 2.
TEST_F(Math, MinAndMaxReturnTheArgumentItself) {
    RValue two;
    RValue_InitString(&two, "2");
    RValue r = builtin_test::Call("min", {Real(3), two});
    ASSERT_EQ(r.Kind(), kKindString);
    // Equal pointers show that the result shares the text of the argument instead of holding a
    // duplicate. Both values are then released, once each.
    EXPECT_EQ(r.str, two.str);
    RValue_Free(&r);
    RValue_Free(&two);

    RValue first = Real(1), second = Real(1);
    first.flags = 4;  // tells the two ties apart
    // Both arguments are 1, so only the flags can tell which one came back. The 4 belongs to the
    // first, so a later equal value must not replace an earlier one.
    r = builtin_test::Call("max", {first, second});
    EXPECT_EQ(r.flags, 4u);
    EXPECT_EQ(CallReal("min"), 0.0);
    EXPECT_EQ(CallReal("max3", Reals({1, 7, 3})), 7.0);
    EXPECT_EQ(CallReal("min3", Reals({4, 7, -3})), -3.0);

    RValue a = Real(5), b = Real(-2);
    RValue* pointers[] = {&a, &b};
    // Math_Min is called directly here, with an array of pointers instead of a registered name.
    // The result starts out undefined, so the -2 can only come from this call.
    RValue_SetUndefined(&r);
    Math_Min(&r, 2, pointers);
    EXPECT_EQ(r.real, -2.0);
}

// MathEpsilon is global and outlives the test, so it is saved first and put back at the end. The
// checks in between are EXPECT, not ASSERT, because an early return would skip that restore and
// leave 0.5 behind for later tests.
TEST_F(Math, Epsilon) {
    const double saved = MathEpsilon;
    EXPECT_EQ(CallReal("math_get_epsilon"), 1e-10);
    struct Case {
        double set, stored;
    };
    // Values of 0 and below, and 1 itself, are not kept as given: each is stored as 1e-11. 0.001
    // and 0.5 lie between those ends and are stored unchanged.
    constexpr Case kCases[] = {{0.001, 0.001}, {0, 1e-11}, {1, 1e-11}, {-0.1, 1e-11}, {0.5, 0.5}};
    for (const Case& c : kCases) {
        RValue r = builtin_test::Call("math_set_epsilon", Reals({c.set}));
        EXPECT_EQ(r.Kind(), kKindUndefined);
        EXPECT_EQ(MathEpsilon, c.stored) << c.set;
    }
    MathEpsilon = saved;
}

// Ids follow the order of registration, starting from the empty registry that SetUp leaves. Moving
// a built-in across one of these seams changes ids and fails the test. The last two names come
// from the fixture's own Builtin_Register calls, which run after RegisterMathFunctions.
TEST_F(Math, FamilyOrderAndFlags) {
    // Positions are ids: spot-check the seams between the modules of the family.
    const char* kInOrder[] = {"is_bool", "typeof", "array_copy", "random", "randomize", "randomise",
                              "abs",     "lerp",   "point_distance", "angle_difference", "point_in_rectangle",
                              "rectangle_in_circle"};
    int previous = -1;
    for (const char* name : kInOrder) {
        int id = -1;
        ASSERT_TRUE(Builtin_ResolveName(name, &id)) << name;
        // Starting previous at -1 lets the first name have id 0. The comparison is strict, so two
        // names sharing one id would fail as well.
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
    int id = -1;
    Builtin_ResolveName("is_bool", &id);
    EXPECT_EQ(id, 0);
    struct Flag {
        const char* name;
        int argc, flag;
    };
    // An argument count of -1 marks a built-in that takes a varying number of arguments, such as
    // choose, while the others list their fixed count.
    constexpr Flag kFlags[] = {{"clamp", 3, 1},  {"lerp", 3, 1},        {"choose", -1, 0},
                               {"array_create", -1, 0}, {"point_in_triangle", 8, 1}, {"rectangle_in_triangle", 10, 1}};
    for (const Flag& f : kFlags) {
        // This has to be an ASSERT: after a failed lookup, id might not belong to this name, and
        // the Builtin_Record result is dereferenced straight away.
        ASSERT_TRUE(Builtin_ResolveName(f.name, &id)) << f.name;
        EXPECT_EQ(Builtin_Record(id)->argumentCount, f.argc) << f.name;
        EXPECT_EQ(Builtin_Record(id)->flag, f.flag) << f.name;
    }
}

}  // namespace

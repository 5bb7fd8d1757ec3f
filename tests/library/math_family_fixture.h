// tests/library/math_family_fixture.h: the math family (and the containment tests) registered alone, with fatal errors captured.
#pragma once

#include <gtest/gtest.h>

#include "core/builtin_registry.h"
#include "library/math_family.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"

class MathFamily : public FatalCapture {
public:
    static RValue Real(double d) {
        RValue v;
        RValue_SetReal(&v, d);
        return v;
    }

protected:
    void SetUp() override {
        FatalCapture::SetUp();
        Builtin_FreeAll();
        RegisterMathFunctions();
        // The containment tests are rows of the game family; by name is all these tests need.
        Builtin_Register("point_in_rectangle", F_PointInRectangle, 6, 1);
        Builtin_Register("point_in_triangle", F_PointInTriangle, 8, 1);
        Builtin_Register("point_in_circle", F_PointInCircle, 5, 1);
        Builtin_Register("rectangle_in_rectangle", F_RectangleInRectangle, 8, 1);
        Builtin_Register("rectangle_in_triangle", F_RectangleInTriangle, 10, 1);
        Builtin_Register("rectangle_in_circle", F_RectangleInCircle, 7, 1);
    }
    void TearDown() override {
        Builtin_FreeAll();
        FatalCapture::TearDown();
    }

    static double CallReal(const char* name, std::vector<RValue> args = {}) {
        return builtin_test::CallReal(name, std::move(args));
    }
    static std::vector<RValue> Reals(std::initializer_list<double> values) {
        std::vector<RValue> out;
        for (double d : values) out.push_back(Real(d));
        return out;
    }
};

// tests/graphics/matrix_test.cpp: products, inverse and builders of the engine's matrices, and the
// orientation each builder gives a point under v x M.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/matrix.h"

namespace {
// Treats v as a row vector with an implied w of 1, so elements 12 to 14 act as the translation.
// The fourth column is not used: a test of a perspective matrix has to divide by w itself.
Vector3 Transform(const Vector3& v, const Matrix4x4& m) {
    const float* e = m.m;
    return {v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12], v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13],
            v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]};
}

// Compares values, not bits: at tolerance 0 the numbers must be equal, yet -0 still passes for +0,
// which memcmp would reject. A NaN fails at any tolerance.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// Four rows whose last elements are 0, 0, 0 and 1, so the matrix is affine. It holds no -0: a
// product turns -0 into +0, and the bit comparison with the identity product would then fail.
const Matrix4x4 kSample = {{0.3f, -1.7f, 2.25f, 0.0f, 4.5f, 0.125f, -3.0f, 0.0f, 1.0f / 3.0f, 7.0f, 0.6f, 0.0f,
                            12.0f, -8.5f, 0.2f, 1.0f}};

// The offsets go into the last row, where Transform reads them; a point is moved, not turned or
// scaled.
Matrix4x4 Translation(float x, float y, float z) {
    Matrix4x4 m = kMatrixIdentity;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

TEST(Matrix, TheIdentityLeavesTheOtherFactorBitForBit) {
    Matrix4x4 product;
    Matrix_Multiply(&product, &kMatrixIdentity, &kSample);
    EXPECT_EQ(std::memcmp(&product, &kSample, sizeof product), 0);
    // The return value is the output pointer, so a product can be passed straight on to another
    // call.
    EXPECT_EQ(Matrix_Multiply(&product, &kSample, &kMatrixIdentity), &product);
    EXPECT_EQ(std::memcmp(&product, &kSample, sizeof product), 0);
}

// Each element is its four products in double, added in order from 0 and rounded to float once:
// signed zeros, subnormals, overflow past float, cancellation and NaN included, over random factors.
TEST(Matrix, EveryProductElementIsTheOrderedDoubleSumRoundedOnce) {
    // The product of two floats has at most 48 significant bits and fits a double exactly, so
    // rounding comes only from the additions and the final conversion. That is why the order over
    // k matters and must be the same in the code under test.
    auto reference = [](const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k) sum += double(a.m[r * 4 + k]) * double(b.m[k * 4 + c]);
                out.m[r * 4 + c] = float(sum);
            }
        return out;
    };
    // Large terms of both signs make the order of the additions show.
    const float specials[] = {0.0f, -0.0f, 1e-45f, -1e-40f, 3.4e38f, -3.4e38f, 1.0f / 3.0f, std::nanf(""),
                              1e30f, -1e30f, 0.1f, -2.5f};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int round = 0; round < 2000; ++round) {
        Matrix4x4 a, b;
        for (int i = 0; i < 16; ++i) {
            // Half the elements from the specials, the rest random near 1.
            const uint32_t pick = next();
            a.m[i] = pick % 2 ? specials[pick / 2 % 12] : float(int32_t(next())) * std::ldexp(1.0f, int(pick % 7) - 3);
            const uint32_t other = next();
            b.m[i] = other % 2 ? specials[other / 2 % 12] : float(int32_t(next())) * std::ldexp(1.0f, int(other % 7) - 3);
        }
        Matrix4x4 product;
        Matrix_Multiply(&product, &a, &b);
        const Matrix4x4 expected = reference(a, b);
        // Bits are compared, so a zero of the wrong sign counts as a failure. The seed is fixed,
        // so a failing round number comes up again on the next run.
        ASSERT_EQ(std::memcmp(&product, &expected, sizeof product), 0) << "round " << round;
    }
    // Where the order of the additions decides: a row summed against a column of ones.
    Matrix4x4 ones;
    for (float& e : ones.m) e = 1.0f;
    // In double, 1 added to 1e30 is lost. Row 1 gives 1 + 1e30 - 1e30 + 0 = 0, though the exact
    // sum is 1; row 2 gives 0 + 2 = 2 in place of 3, and row 3 gives 0 + 0.5 in place of 3.5. Row
    // 0 cancels before its 1 is added and keeps it. Summing in pairs or backwards would change
    // these results.
    const Matrix4x4 cancelling = {{1e30f, -1e30f, 1.0f, 0.0f, 1.0f, 1e30f, -1e30f, 0.0f, 1e30f, 1.0f, -1e30f, 2.0f,
                                   -1e30f, 3.0f, 1e30f, 0.5f}};
    Matrix4x4 sums;
    Matrix_Multiply(&sums, &cancelling, &ones);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(sums.m[c], 1.0f);
        EXPECT_EQ(sums.m[4 + c], 0.0f);
        EXPECT_EQ(sums.m[8 + c], 2.0f);
        EXPECT_EQ(sums.m[12 + c], 0.5f);
    }
    // -0 products alone sum to +0, as 0 + -0 does.
    Matrix4x4 negative = {}, product;
    // Against the identity each term is -0 x 1 or -0 x 0, both -0. A sum begun from the first
    // product and not from 0 would stay -0 and fail here.
    for (float& e : negative.m) e = -0.0f;
    Matrix_Multiply(&product, &negative, &kMatrixIdentity);
    for (float e : product.m) EXPECT_FALSE(std::signbit(e));
}

TEST(Matrix, TheProductAppliesTheLeftFactorFirst) {
    Matrix4x4 rotate, move, both;
    Matrix_BuildRotationZ(&rotate, 90);
    move = Translation(10, 0, 0);
    // Turning first takes (1, 0, 0) to (0, -1, 0), and the move then gives (10, -1, 0). With the
    // factors swapped the point would go to (11, 0, 0) and then to (0, -11, 0).
    Matrix_Multiply(&both, &rotate, &move);
    ExpectNear(Transform({1, 0, 0}, both), {10, -1, 0});
}

TEST(Matrix, InverseUndoesAndSingularMatricesAreLeftAlone) {
    Matrix4x4 inverse = kSample, product;
    // The inverse replaces its argument, so kSample itself is kept as the other factor of the
    // check.
    ASSERT_TRUE(Matrix_Invert(&inverse));
    Matrix_Multiply(&product, &kSample, &inverse);
    ExpectNear(product, kMatrixIdentity);

    Matrix4x4 move = Translation(5, -7, 9.5f);
    ASSERT_TRUE(Matrix_Invert(&move));
    ExpectNear(move, Translation(-5, 7, -9.5f), 0.0f);

    Matrix4x4 zeros = {};
    Matrix4x4 flat = kMatrixIdentity;
    flat.m[5] = 0.0f;  // a scale with a zero factor
    flat.m[12] = 3.0f;
    for (Matrix4x4 singular : {zeros, flat}) {
        // The loop variable is a copy, and this second copy records it before the call. The
        // comparison shows that a refused inversion writes nothing, so a caller may go on using
        // its matrix after false.
        const Matrix4x4 before = singular;
        EXPECT_FALSE(Matrix_Invert(&singular));
        EXPECT_EQ(std::memcmp(&singular, &before, sizeof before), 0);
    }
}

TEST(Matrix, RotationsTurnAsTheEngineExpects) {
    Matrix4x4 m;
    Matrix_BuildRotationZ(&m, 90);
    // The two builders turn opposite ways for the same positive angle: the Z builder takes x to
    // -y, the axis builder takes x to +y. Code that swaps one for the other has to negate the
    // angle.
    ExpectNear(Transform({1, 0, 0}, m), {0, -1, 0});
    Vector3 axis = {0, 0, 1};
    Matrix_BuildRotationAxis(&m, &axis, 90);
    ExpectNear(Transform({1, 0, 0}, m), {0, 1, 0});

    // The axis form with the negated angle is each principal rotation.
    struct Case {
        Vector3 axis;
        void (*build)(Matrix4x4*, float);
    };
    const Case cases[] = {{{1, 0, 0}, Matrix_BuildRotationX}, {{0, 1, 0}, Matrix_BuildRotationY},
                          {{0, 0, 1}, Matrix_BuildRotationZ}};
    for (const Case& c : cases) {
        // The axis builder writes the unit axis back through its pointer, so it gets a copy and
        // not the const table entry.
        Vector3 unit = c.axis;
        Matrix4x4 principal, byAxis;
        c.build(&principal, 33.0f);
        Matrix_BuildRotationAxis(&byAxis, &unit, -33.0f);
        ExpectNear(byAxis, principal);
    }
}

TEST(Matrix, RotationAboutAnAxisNormalisesTheCallersAxis) {
    Vector3 axis = {0, 3, 4};
    Matrix4x4 m;
    Matrix_BuildRotationAxis(&m, &axis, 10);
    // The length is 5, so the axis comes back as (0, 3/5, 4/5). Callers that need the original
    // length must save it first.
    ExpectNear(axis, {0, 0.6f, 0.8f});
}

TEST(Matrix, LookAtAlongZIsATranslation) {
    const Vector3 eye = {0, 0, -10}, target = {0, 0, 0}, up = {0, 1, 0};
    Matrix4x4 view;
    Matrix_BuildLookAt(&view, &eye, &target, &up);
    // The eye already looks along +z with y up, so no turn is needed. The origin lands at z = 10,
    // its distance in front of the eye.
    ExpectNear(view, Translation(0, 0, 10), 0.0f);
}

TEST(Matrix, DegenerateProjectionsAreTheIdentity) {
    // One signature covers all three builders: a and b are width and height for perspective and
    // ortho, but field of view and aspect for the fov form.
    struct Case {
        const char* what;
        void (*build)(Matrix4x4*, float, float, float, float);
        float a, b, zNear, zFar;
    };
    const Case cases[] = {
        {"perspective, zero width", Matrix_BuildPerspective, 0, 480, 1, 100},
        {"perspective, zero height", Matrix_BuildPerspective, 640, 0, 1, 100},
        {"perspective, near = far", Matrix_BuildPerspective, 640, 480, 5, 5},
        {"fov, zero fov", Matrix_BuildPerspectiveFov, 0, 1.5f, 1, 100},
        {"fov, zero aspect", Matrix_BuildPerspectiveFov, 1, 0, 1, 100},
        {"fov, near = far", Matrix_BuildPerspectiveFov, 1, 1.5f, 7, 7},
        {"ortho, zero width", Matrix_BuildOrtho, 0, 480, 1, 100},
        {"ortho, zero height", Matrix_BuildOrtho, 640, 0, 1, 100},
        {"ortho, near = far", Matrix_BuildOrtho, 640, 480, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from kSample shows that the builder writes the identity itself and does not
        // merely return early.
        Matrix4x4 m = kSample;
        c.build(&m, c.a, c.b, c.zNear, c.zFar);
        ExpectNear(m, kMatrixIdentity, 0.0f);
    }
}

TEST(Matrix, ProjectionsMapTheirVolumeToClipSpace) {
    Matrix4x4 ortho;
    Matrix_BuildOrtho(&ortho, 2, -2, 1, 32000);
    EXPECT_EQ(ortho.m[5], -1.0f);  // a negative height turns y downwards
    Matrix_BuildOrtho(&ortho, 640, 480, 1, 101);
    // Half the width and half the height map to 1: 320 x 2 / 640 and 240 x 2 / 480. Depth is (z -
    // near) / (far - near), so 1 gives 0 and 101 gives 1.
    ExpectNear(Transform({320, 240, 1}, ortho), {1, 1, 0});
    ExpectNear(Transform({0, 0, 101}, ortho), {0, 0, 1});

    // Perspective: z / w runs from 0 at near to 1 at far.
    Matrix4x4 perspective;
    Matrix_BuildPerspective(&perspective, 2, 2, 1, 100);
    EXPECT_FLOAT_EQ(perspective.m[0], 1.0f);
    EXPECT_FLOAT_EQ(perspective.m[11], 1.0f);
    for (float z : {1.0f, 100.0f}) {
        // Element 11 is 1, so w equals z, and the test divides by z because Transform drops w.
        // With near 1 and far 100, z' is (z - 1) x 100 / 99: 0 at the near plane, and 100 at the
        // far plane, where 100 / 100 = 1.
        const Vector3 p = Transform({0, 0, z}, perspective);
        EXPECT_NEAR(p.z / z, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
    Matrix4x4 fov;
    Matrix_BuildPerspectiveFov(&fov, float(M_PI / 2), 2.0f, 1, 100);
    EXPECT_FLOAT_EQ(fov.m[5], 1.0f);  // 1 / tan(45 degrees)
    EXPECT_FLOAT_EQ(fov.m[0], 0.5f);
    // Element 14 depends on near and far alone, so both builders must agree although their widths
    // differ.
    EXPECT_FLOAT_EQ(fov.m[14], perspective.m[14]);
}

TEST(Matrix, TransformTurnsThenScalesThenMoves) {
    const float x = 3, y = -4, z = 5, xr = 20, yr = -35, zr = 70, sx = 2, sy = 0.5f, sz = 3;
    const float toRadians = float(M_PI / 180);
    Matrix4x4 built;
    // This builder takes radians and turns the opposite way from the single-axis builders, which
    // take degrees; hence the conversion and the minus signs.
    Matrix_BuildFromTransform(&built, x, y, z, -xr * toRadians, -yr * toRadians, -zr * toRadians, sx, sy, sz);

    Matrix4x4 ry, rx, rz, scale = kMatrixIdentity, move = Translation(x, y, z), a, b, c, expected;
    Matrix_BuildRotationY(&ry, yr);
    Matrix_BuildRotationX(&rx, xr);
    Matrix_BuildRotationZ(&rz, zr);
    scale.m[0] = sx;
    scale.m[5] = sy;
    scale.m[10] = sz;
    // The left factor acts first, so the order is Y, X, Z, scale, move. The three scale factors
    // differ on purpose of the check: an equal scale commutes with rotation and would hide a wrong
    // order.
    Matrix_Multiply(&a, &ry, &rx);
    Matrix_Multiply(&b, &a, &rz);
    Matrix_Multiply(&c, &b, &scale);
    Matrix_Multiply(&expected, &c, &move);
    ExpectNear(built, expected);
}

TEST(Matrix, NormalisingGivesUnitLengthAndKeepsZeroAtZero) {
    Vector3 v = {3, 0, -4}, out;
    Vector3_NormaliseTo(&v, &out);
    ExpectNear(out, {0.6f, 0, -0.8f});
    ExpectNear(v, {3, 0, -4});
    Vector3 zero = {0, 0, 0};
    // Dividing by the zero length would give NaN, which the comparison below would reject.
    Vector3_Normalise(&zero);
    ExpectNear(zero, {0, 0, 0});
}
}  // namespace

// graphics/matrix.cpp: matrix products, inverse and builders in single precision, accumulated in double.
#include "graphics/matrix.h"

#include <cmath>
#include <emmintrin.h>

namespace {
// The angle is rounded to float before sin and cos are taken, as every caller's results rely on.
void SinCos(float degrees, double* s, double* c) {
    const float radians = degrees * kDegreesToRadians;
    *s = std::sin(double(radians));
    *c = std::cos(double(radians));
}

void Fill(Matrix4x4* dest, float value) {
    for (float& element : dest->m) element = value;
}

// The order of the arguments fixes the sign: X by Y gives Z, and Y by X gives -Z.
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Summed in single precision, unlike the products in Matrix_Multiply.
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero size (or field of view, or aspect) or an empty depth range would divide by zero.
bool IsDegenerate(float a, float b, float zNear, float zFar) { return a == 0.0f || b == 0.0f || zNear == zFar; }
}  // namespace

// Element (r, c) is the sum over k of a(r, k) * b(k, c). With a moving by 1 along x and b by 2,
// element 12 is 1 * 1 + 1 * 2 = 3.
Matrix4x4* Matrix_Multiply(Matrix4x4* dest, const Matrix4x4* a, const Matrix4x4* b) {
    if (dest != a && dest != b) {
        // Two columns at a time in double lanes: each sum is the same four products added in the
        // same order from 0, so every element comes out as the one-at-a-time loop below makes it.
        const float* bm = b->m;
        // For row k of b, the first entry holds columns 0 and 1 and the second holds columns 2 and
        // 3.
        __m128d rows[4][2];
        for (int k = 0; k < 4; ++k) {
            const __m128 row = _mm_loadu_ps(bm + k * 4);
            rows[k][0] = _mm_cvtps_pd(row);
            // _mm_cvtps_pd converts just the lower two floats, so the upper two are moved down
            // first.
            rows[k][1] = _mm_cvtps_pd(_mm_movehl_ps(row, row));
        }
        for (int r = 0; r < 4; ++r) {
            __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
            for (int k = 0; k < 4; ++k) {
                const __m128d ak = _mm_set1_pd(double(a->m[r * 4 + k]));
                low = _mm_add_pd(low, _mm_mul_pd(ak, rows[k][0]));
                high = _mm_add_pd(high, _mm_mul_pd(ak, rows[k][1]));
            }
            // Each conversion back leaves two floats in the lower half, and _mm_movelh_ps joins
            // them into the full row. The unaligned store is needed because Matrix4x4 promises no
            // 16-byte alignment.
            _mm_storeu_ps(dest->m + r * 4, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
        }
        return dest;
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a->m[r * 4 + k]) * double(b->m[k * 4 + c]);
            dest->m[r * 4 + c] = float(sum);
        }
    }
    return dest;
}

// The inverse is the transposed matrix of cofactors divided by the determinant. The terms are
// written straight into transposed places: the cofactor of element 1 goes to adj[4]. For a scale
// of 2, 4, 5 the determinant is 40 and adj[0] is 20, so element 0 becomes 0.5.
bool Matrix_Invert(Matrix4x4* matrix) {
    const float* m = matrix->m;
    auto d = [m](int i) { return double(m[i]); };
    // A separate array is required, since all sixteen cofactors read the original elements; the
    // matrix is not written until the determinant has passed its test.
    float adj[16];
    adj[0] = float(d(5) * d(10) * d(15) - d(5) * d(11) * d(14) - d(9) * d(6) * d(15) + d(9) * d(7) * d(14) +
                   d(13) * d(6) * d(11) - d(13) * d(7) * d(10));
    adj[4] = float(-d(4) * d(10) * d(15) + d(4) * d(11) * d(14) + d(8) * d(6) * d(15) - d(8) * d(7) * d(14) -
                   d(12) * d(6) * d(11) + d(12) * d(7) * d(10));
    adj[8] = float(d(4) * d(9) * d(15) - d(4) * d(11) * d(13) - d(8) * d(5) * d(15) + d(8) * d(7) * d(13) +
                   d(12) * d(5) * d(11) - d(12) * d(7) * d(9));
    adj[12] = float(-d(4) * d(9) * d(14) + d(4) * d(10) * d(13) + d(8) * d(5) * d(14) - d(8) * d(6) * d(13) -
                    d(12) * d(5) * d(10) + d(12) * d(6) * d(9));
    adj[1] = float(-d(1) * d(10) * d(15) + d(1) * d(11) * d(14) + d(9) * d(2) * d(15) - d(9) * d(3) * d(14) -
                   d(13) * d(2) * d(11) + d(13) * d(3) * d(10));
    adj[5] = float(d(0) * d(10) * d(15) - d(0) * d(11) * d(14) - d(8) * d(2) * d(15) + d(8) * d(3) * d(14) +
                   d(12) * d(2) * d(11) - d(12) * d(3) * d(10));
    adj[9] = float(-d(0) * d(9) * d(15) + d(0) * d(11) * d(13) + d(8) * d(1) * d(15) - d(8) * d(3) * d(13) -
                   d(12) * d(1) * d(11) + d(12) * d(3) * d(9));
    adj[13] = float(d(0) * d(9) * d(14) - d(0) * d(10) * d(13) - d(8) * d(1) * d(14) + d(8) * d(2) * d(13) +
                    d(12) * d(1) * d(10) - d(12) * d(2) * d(9));
    adj[2] = float(d(1) * d(6) * d(15) - d(1) * d(7) * d(14) - d(5) * d(2) * d(15) + d(5) * d(3) * d(14) +
                   d(13) * d(2) * d(7) - d(13) * d(3) * d(6));
    adj[6] = float(-d(0) * d(6) * d(15) + d(0) * d(7) * d(14) + d(4) * d(2) * d(15) - d(4) * d(3) * d(14) -
                   d(12) * d(2) * d(7) + d(12) * d(3) * d(6));
    adj[10] = float(d(0) * d(5) * d(15) - d(0) * d(7) * d(13) - d(4) * d(1) * d(15) + d(4) * d(3) * d(13) +
                    d(12) * d(1) * d(7) - d(12) * d(3) * d(5));
    adj[14] = float(-d(0) * d(5) * d(14) + d(0) * d(6) * d(13) + d(4) * d(1) * d(14) - d(4) * d(2) * d(13) -
                    d(12) * d(1) * d(6) + d(12) * d(2) * d(5));
    adj[3] = float(-d(1) * d(6) * d(11) + d(1) * d(7) * d(10) + d(5) * d(2) * d(11) - d(5) * d(3) * d(10) -
                   d(9) * d(2) * d(7) + d(9) * d(3) * d(6));
    adj[7] = float(d(0) * d(6) * d(11) - d(0) * d(7) * d(10) - d(4) * d(2) * d(11) + d(4) * d(3) * d(10) +
                   d(8) * d(2) * d(7) - d(8) * d(3) * d(6));
    adj[11] = float(-d(0) * d(5) * d(11) + d(0) * d(7) * d(9) + d(4) * d(1) * d(11) - d(4) * d(3) * d(9) -
                    d(8) * d(1) * d(7) + d(8) * d(3) * d(5));
    adj[15] = float(d(0) * d(5) * d(10) - d(0) * d(6) * d(9) - d(4) * d(1) * d(10) + d(4) * d(2) * d(9) +
                    d(8) * d(1) * d(6) - d(8) * d(2) * d(5));

    // Expands along the first row, reusing the four cofactors that belong to it.
    const float determinant =
        float(d(0) * double(adj[0]) + d(1) * double(adj[4]) + d(2) * double(adj[8]) + d(3) * double(adj[12]));
    // The test follows the rounding to float, so a very small determinant can count as zero too: a
    // scale of 1e-16 on all three axes gives 1e-48, which rounds to 0.
    if (determinant == 0.0f) return false;
    const float inverse = 1.0f / determinant;
    for (int i = 0; i < 16; ++i) matrix->m[i] = adj[i] * inverse;
    return true;
}

// Input and output may be the same vector, because the new components are all computed before the
// assignment.
void Vector3_Normalise(Vector3* vector) { Vector3_NormaliseTo(vector, vector); }

// (3, 0, 4) has length 5, so it is multiplied by 0.2 and gives (0.6, 0, 0.8).
void Vector3_NormaliseTo(const Vector3* vector, Vector3* out) {
    const float length = std::sqrt(vector->x * vector->x + vector->y * vector->y + vector->z * vector->z);
    // A zero vector has no direction; zero keeps NaNs out of every matrix built from it.
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    *out = {vector->x * scale, vector->y * scale, vector->z * scale};
}

// The three axes become the columns, and the last row moves the eye to the origin. From (0, 0,
// -10) towards the origin with up (0, 1, 0), the axes are the world's own and element 14 is 10, so
// the target lies 10 in front. If eye equals target, all three axes are zero and the result cannot
// be inverted.
void Matrix_BuildLookAt(Matrix4x4* dest, const Vector3* eye, const Vector3* target, const Vector3* up) {
    Vector3 zAxis = {target->x - eye->x, target->y - eye->y, target->z - eye->z};
    Vector3_Normalise(&zAxis);
    Vector3 upUnit;
    Vector3_NormaliseTo(up, &upUnit);
    Vector3 xAxis = Cross(upUnit, zAxis);
    Vector3_Normalise(&xAxis);
    // Built from the other two axes and not from up, so the axes are perpendicular even when up
    // leans towards the view direction.
    Vector3 yAxis = Cross(zAxis, xAxis);
    Vector3_Normalise(&yAxis);
    *dest = {{xAxis.x, yAxis.x, zAxis.x, 0.0f,
              xAxis.y, yAxis.y, zAxis.y, 0.0f,
              xAxis.z, yAxis.z, zAxis.z, 0.0f,
              -Dot(xAxis, *eye), -Dot(yAxis, *eye), -Dot(zAxis, *eye), 1.0f}};
}

// At 90 degrees (0, 1, 0) goes to (0, 0, -1).
void Matrix_BuildRotationX(Matrix4x4* dest, float degrees) {
    double s, c;
    SinCos(degrees, &s, &c);
    const float fs = float(s), fc = float(c);
    *dest = {{1, 0, 0, 0, 0, fc, -fs, 0, 0, fs, fc, 0, 0, 0, 0, 1}};
}

// At 90 degrees (1, 0, 0) goes to (0, 0, 1).
void Matrix_BuildRotationY(Matrix4x4* dest, float degrees) {
    double s, c;
    SinCos(degrees, &s, &c);
    const float fs = float(s), fc = float(c);
    *dest = {{fc, 0, fs, 0, 0, 1, 0, 0, -fs, 0, fc, 0, 0, 0, 0, 1}};
}

// At 90 degrees (1, 0, 0) goes to (0, -1, 0).
void Matrix_BuildRotationZ(Matrix4x4* dest, float degrees) {
    double s, c;
    SinCos(degrees, &s, &c);
    const float fs = float(s), fc = float(c);
    *dest = {{fc, -fs, 0, 0, fs, fc, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Turns the opposite way to the three single-axis builders: about (0, 0, 1) by 90 degrees, (1, 0,
// 0) goes to (0, 1, 0). A zero axis stays zero and leaves the cosine on the first three diagonal
// elements.
void Matrix_BuildRotationAxis(Matrix4x4* dest, Vector3* axis, float degrees) {
    Vector3_Normalise(axis);
    double s, c;
    SinCos(degrees, &s, &c);
    const double t = 1.0 - c, x = axis->x, y = axis->y, z = axis->z;
    *dest = {{float(t * x * x + c), float(t * x * y + s * z), float(t * x * z - s * y), 0.0f,
              float(t * x * y - s * z), float(t * y * y + c), float(t * y * z + s * x), 0.0f,
              float(t * x * z + s * y), float(t * y * z - s * x), float(t * z * z + c), 0.0f,
              0.0f, 0.0f, 0.0f, 1.0f}};
}

// Width and height are measured at the near plane. Depth runs from 0 to 1 after the divide by w:
// with near 1 and far 101, elements 10 and 14 are 1.01 and -1.01, so z = 1 gives 0 and z = 101
// gives 101 / 101 = 1.
void Matrix_BuildPerspective(Matrix4x4* dest, float width, float height, float zNear, float zFar) {
    if (IsDegenerate(width, height, zNear, zFar)) {
        *dest = kMatrixIdentity;
        return;
    }
    const double n = zNear, f = zFar;
    // Element 15 must stay 0, as with element 11 at 1 it makes the resulting w equal to the view
    // depth.
    Fill(dest, 0.0f);
    dest->m[0] = float(2.0 * n / width);
    dest->m[5] = float(2.0 * n / height);
    dest->m[10] = float(f / (f - n));
    dest->m[11] = 1.0f;
    dest->m[14] = float(-n * f / (f - n));
}

void Matrix_BuildPerspectiveFov(Matrix4x4* dest, float fovRadians, float aspect, float zNear, float zFar) {
    if (IsDegenerate(fovRadians, aspect, zNear, zFar)) {
        *dest = kMatrixIdentity;
        return;
    }
    const double n = zNear, f = zFar;
    // The angle is the full vertical field of view. A right angle gives a yScale of 1, and an
    // aspect of 2 then makes element 0 equal to 0.5.
    const double yScale = 1.0 / std::tan(double(fovRadians) * 0.5);
    Fill(dest, 0.0f);
    dest->m[0] = float(yScale / aspect);
    dest->m[5] = float(yScale);
    dest->m[10] = float(f / (f - n));
    dest->m[11] = 1.0f;
    dest->m[14] = float(-n * f / (f - n));
}

void Matrix_BuildOrtho(Matrix4x4* dest, float width, float height, float zNear, float zFar) {
    if (IsDegenerate(width, height, zNear, zFar)) {
        *dest = kMatrixIdentity;
        return;
    }
    const double n = zNear, f = zFar;
    Fill(dest, 0.0f);
    dest->m[0] = float(2.0 / width);
    dest->m[5] = float(2.0 / height);
    // Depth is linear here: with near 1 and far 101 the two depth elements are 0.01 and -0.01, so
    // z = 1 gives 0 and z = 101 gives 1. Element 15 at 1 keeps w at 1, so nothing shrinks with
    // distance.
    dest->m[10] = float(1.0 / (f - n));
    dest->m[14] = float(n / (n - f));
    dest->m[15] = 1.0f;
}

// Under row vectors the rotation turns by b about y first, then a about x, then c about z, in the
// usual orientation and so opposite to the single-axis builders. Each scale multiplies a whole
// column, which is why it acts along the world axes after the rotation. The translation row is not
// scaled.
void Matrix_BuildFromTransform(Matrix4x4* dest, float x, float y, float z, float a, float b, float c, float sx,
                               float sy, float sz) {
    const double sa = std::sin(double(a)), ca = std::cos(double(a));
    const double sb = std::sin(double(b)), cb = std::cos(double(b));
    const double sc = std::sin(double(c)), cc = std::cos(double(c));
    *dest = {{float((cb * cc - sa * sb * sc) * sx), float((sa * sb * cc + cb * sc) * sy), float(-sb * ca * sz), 0.0f,
              float(-ca * sc * sx), float(ca * cc * sy), float(sa * sz), 0.0f,
              float((sb * cc + sa * cb * sc) * sx), float((sb * sc - sa * cb * cc) * sy), float(ca * cb * sz), 0.0f,
              x, y, z, 1.0f}};
}

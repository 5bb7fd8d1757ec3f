// graphics/projection.cpp: 3D mode, draw depth, the projection setters, the world-transform and matrix
// stacks, the frustum, and their built-ins.
#include "graphics/projection.h"

#include <algorithm>
#include <cmath>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"

// Moves the world, view and projection matrices between scripts and the device, and keeps the 3D
// switch and 2D draw depth beside them. The d3d_ built-ins read their arguments through F and end
// in the projection setters or in SetWorld, which write a device matrix and then invalidate the
// cull rectangle. The world transform itself lives in the device, so adding to it or pushing it
// begins by reading it back. The matrix stack is separate and only multiplies in memory, while the
// frustum planes are a snapshot taken by frustum_build and used by later sphere tests. The tables
// at the end bind script names to these handlers.
bool Graphics3DMode = false;
bool GraphicsScriptOrtho = false;
float GraphicsDrawDepth = 0.0f;

namespace {

// With the orthographic eye at z -16000, distances 1 to 32000 cover z from -15999 to 16000, which
// is why the depth limit below is 16000.
constexpr float kNear = 1.0f, kFar = 32000.0f;
constexpr float kDepthLimit = 16000.0f;
// The last usable index, 50 for a stack of 51. Both pushes compare with it before they increment.
constexpr int kTopLimit = kProjectionStackSize - 1;

// Saved copies of the device's world matrix. TransformTop is the index of the newest one and -1
// means empty, so a push increments first and a pop decrements last.
Matrix4x4 TransformStack[kProjectionStackSize];
int32_t TransformTop = -1;
// Unlike the transform stack, this one has a base entry: MatrixTop rests at 0, not -1, so there is
// a top matrix to read even when the stack counts as empty.
Matrix4x4 MatrixStack[kProjectionStackSize] = {kMatrixIdentity};
int32_t MatrixTop = 0;
// One plane per row, with the inward normal in 0 to 2 and the offset in 3. They are all zero until
// frustum_build runs, and until then a sphere with a radius of 0 or more passes the test.
float FrustumPlanes[6][4] = {};

// World changes from the transform built-ins and their stack go through here, so that the cull
// rectangle worked out under the old matrix is not used with the new one.
void SetWorld(const Matrix4x4& m) {
    GR_D3D_SetMatrix(kMatrixWorld, &m);
    GR_InvalidateCullRect();
}

Matrix4x4 World() {
    Matrix4x4 m;
    GR_D3D_GetMatrix(kMatrixWorld, &m);
    return m;
}

// Points are row vectors here, so the new matrix on the right acts after the existing transform.
// With a world that scales by 2, adding a translation of 10 takes x = 1 to 2 and then to 12.
void AddWorld(const Matrix4x4& m) {
    const Matrix4x4 world = World();
    Matrix4x4 product;
    Matrix_Multiply(&product, &world, &m);
    SetWorld(product);
}

// Look-at of a 2D rectangle's centre from `eyeZ`, turned by the angle.
void SetRectView(float x, float y, float width, float height, float a, float eyeZ) {
    // The view aims at the centre, not the corner: a rectangle at 0, 0 of 640 by 480 is looked at
    // through 320, 240.
    const float cx = x + width * 0.5f, cy = y + height * 0.5f;
    // Eye and target differ only in z, so the view looks straight along that axis and the up
    // vector alone carries the turn. An angle of 0 gives up = (0, 1, 0).
    Projection_SetLookAt({cx, cy, eyeZ}, {cx, cy, 0}, {float(std::sin(double(a))), float(std::cos(double(a))), 0});
}

// Common end of the projection setters. The kind is 1 from the orthographic setter and 0 from both
// perspective ones, and it is stored with the depth range so that GraphicsView agrees with the
// matrix sent to the device.
void SetProjectionMatrix(const Matrix4x4& m, int kind, float zNear, float zFar) {
    GraphicsView.projectionKind = kind;
    GraphicsView.zNear = zNear;
    GraphicsView.zFar = zFar;
    GR_D3D_SetMatrix(kMatrixProjection, &m);
    GR_InvalidateCullRect();
}

// ---- Reading and returning matrices -------------------------------------------------------------

const SharedArray* ArrayOf(const RValue& value) {
    // A value that is not an array and an array value with a null pointer both come back as null,
    // so callers need a single test.
    return value.Kind() == kKindArray && value.arr ? value.arr : nullptr;
}

// Only the first row counts. A null array, one with no rows and one without row storage all give
// 0, which lets callers pass the result of ArrayOf unchecked.
int32_t RowLength(const SharedArray* array) {
    return array && array->rowCount >= 1 && array->rows ? array->rows[0].length : 0;
}

// Exactly 16 elements are required. ReadMatrix is more lenient, so built-ins that must refuse
// other lengths ask here first.
bool IsMatrix(const RValue& value) { return RowLength(ArrayOf(value)) == 16; }

// The first `count` elements as floats; missing ones read 0.
Matrix4x4 ReadMatrix(const RValue& value) {
    Matrix4x4 m = {};
    const SharedArray* array = ArrayOf(value);
    // The cap keeps a longer row from writing past the 16 floats of m. For a null array the count
    // is 0, so the loop below never touches the pointer.
    const int32_t n = std::min(RowLength(array), 16);
    for (int i = 0; i < n; ++i) m.m[i] = Argument_GetFloat(array->rows[0].elements, i);
    return m;
}

void SetMatrixResult(RValue* result, const Matrix4x4& m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m.m[i];
    // The result may still own an earlier value, so it is released before the new array is stored.
    // The numbers are already in the local buffer by then.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 16, values);
}

void SetVectorResult(RValue* result, const Matrix4x4& m, float x, float y, float z) {
    // Row vector times matrix, with the translation in elements 12 to 14. A translation of (10,
    // 20, 30) takes (1, 2, 3) to (11, 22, 33). The w component is not computed and nothing is
    // divided by it, so a projection matrix gives undivided clip coordinates.
    const double values[3] = {double(x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12]),
                              double(x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13]),
                              double(x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14])};
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 3, values);
}

void SetReal(RValue* result, double value) { RValue_AssignReal(result, value); }

float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }

// ---- d3d projection and transform built-ins -----------------------------------------------------

void F_SetProjection(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Projection_SetLookAt({F(a, 0), F(a, 1), F(a, 2)}, {F(a, 3), F(a, 4), F(a, 5)}, {F(a, 6), F(a, 7), F(a, 8)});
}
void F_SetProjectionExt(RValue*, CInstance*, CInstance*, int, RValue* a) {
    // Arguments 0 to 8 are eye, target and up as in the shorter form. Arguments 9 to 12 are the
    // field of view in degrees, the aspect and the near and far distances.
    Projection_SetLookAt({F(a, 0), F(a, 1), F(a, 2)}, {F(a, 3), F(a, 4), F(a, 5)}, {F(a, 6), F(a, 7), F(a, 8)});
    Projection_SetPerspectiveFov(F(a, 9), F(a, 10), F(a, 11), F(a, 12));
}
void F_SetProjectionOrtho(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Projection_SetOrtho(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void F_SetProjectionPerspective(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Projection_SetPerspective(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

Matrix4x4 Translation(const RValue* a) {
    Matrix4x4 m = kMatrixIdentity;
    // The offset sits in the fourth row because points are multiplied from the left as rows,
    // matching SetVectorResult.
    m.m[12] = F(a, 0);
    m.m[13] = F(a, 1);
    m.m[14] = F(a, 2);
    return m;
}
Matrix4x4 Scaling(const RValue* a) {
    Matrix4x4 m = kMatrixIdentity;
    m.m[0] = F(a, 0);
    m.m[5] = F(a, 1);
    m.m[10] = F(a, 2);
    return m;
}
// The builder is a template argument, so one body serves the x, y and z rotations. The angle is
// handed on unchanged.
template <void (*Build)(Matrix4x4*, float)>
Matrix4x4 Rotation(const RValue* a) {
    Matrix4x4 m;
    Build(&m, F(a, 0));
    return m;
}
Matrix4x4 RotationAxis(const RValue* a) {
    Matrix4x4 m;
    Vector3 axis = {F(a, 0), F(a, 1), F(a, 2)};
    // The angle's sign is flipped here, which the x, y and z rotations do not do at this level.
    Matrix_BuildRotationAxis(&m, &axis, -F(a, 3));
    return m;
}

// Replaces the world matrix with whatever Make builds from the arguments. F_TransformAdd takes the
// same makers but multiplies onto the current matrix.
template <Matrix4x4 (*Make)(const RValue*)>
void F_TransformSet(RValue*, CInstance*, CInstance*, int, RValue* a) {
    SetWorld(Make(a));
}
template <Matrix4x4 (*Make)(const RValue*)>
void F_TransformAdd(RValue*, CInstance*, CInstance*, int, RValue* a) {
    AddWorld(Make(a));
}
// The unused parameter gives this the same signature as the other makers, so it fits
// F_TransformSet.
Matrix4x4 Identity(const RValue*) { return kMatrixIdentity; }

// Turns the success flag of a stack operation into 1 or 0 for the script, so a full or empty stack
// shows up as a 0 result and not as an error.
template <bool (*Op)()>
void F_StackOp(RValue* r, CInstance*, CInstance*, int, RValue*) {
    SetReal(r, Op() ? 1 : 0);
}
void F_TransformStackClear(RValue*, CInstance*, CInstance*, int, RValue*) { TransformStack_Clear(); }

void F_TransformVertex(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    // Uses the world matrix the device holds now, so it reflects the transforms set, added or
    // popped before the call.
    SetVectorResult(r, World(), F(a, 0), F(a, 1), F(a, 2));
}

// ---- matrix built-ins ---------------------------------------------------------------------------

bool MatrixType(const RValue* a, int32_t* type) {
    *type = Argument_GetInt32(a, 0);
    // The unsigned comparison rejects negative types as well: -1 becomes 4294967295, which is
    // above 2.
    if (uint32_t(*type) > 2) {
        Error_BuildReport("Illegal matrix type", 1);
        return false;
    }
    return true;
}

void F_MatrixGet(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    int32_t type;
    if (!MatrixType(a, &type)) return;
    Matrix4x4 m;
    GR_D3D_GetMatrix(type, &m);
    SetMatrixResult(r, m);
}

void F_MatrixSet(RValue*, CInstance*, CInstance*, int, RValue* a) {
    int32_t type;
    if (!MatrixType(a, &type)) return;
    // The length is checked before reading, since ReadMatrix would fill a short array with zeros
    // and the device would get a matrix the script never wrote.
    if (!IsMatrix(a[1])) {
        Error_BuildReport("Illegal matrix", 1);
        return;
    }
    const Matrix4x4 m = ReadMatrix(a[1]);
    GR_D3D_SetMatrix(type, &m);
    if (type == kMatrixWorld) GR_InvalidateCullRect();
}

void F_MatrixBuildIdentity(RValue* r, CInstance*, CInstance*, int, RValue*) { SetMatrixResult(r, kMatrixIdentity); }

void F_MatrixBuild(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (argc != 9) {
        Error_BuildReport("Illegal argument count or type", 1);
        return;
    }
    Matrix4x4 m;
    // The three angles arrive in degrees and are negated as they become radians, so 90 is passed
    // on as about -1.5708. The other six arguments go through unchanged.
    Matrix_BuildFromTransform(&m, F(a, 0), F(a, 1), F(a, 2), -(F(a, 3) * kDegreesToRadians),
                              -(F(a, 4) * kDegreesToRadians), -(F(a, 5) * kDegreesToRadians), F(a, 6), F(a, 7),
                              F(a, 8));
    SetMatrixResult(r, m);
}

void F_MatrixBuildLookAt(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    const Vector3 from = {F(a, 0), F(a, 1), F(a, 2)}, to = {F(a, 3), F(a, 4), F(a, 5)},
                  up = {F(a, 6), F(a, 7), F(a, 8)};
    Matrix4x4 m;
    Matrix_BuildLookAt(&m, &from, &to, &up);
    SetMatrixResult(r, m);
}

// Only returns a matrix: neither the device nor GraphicsView changes. The height keeps its sign,
// whereas Projection_SetOrtho negates it.
void F_MatrixBuildOrtho(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Matrix4x4 m;
    Matrix_BuildOrtho(&m, F(a, 0), F(a, 1), F(a, 2), F(a, 3));
    SetMatrixResult(r, m);
}

void F_MatrixBuildPerspective(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    // A perspective matrix scales by the inverse of width and height, so a zero in either has no
    // usable result and is reported before anything is built.
    if (F(a, 0) == 0 || F(a, 1) == 0) {
        Error_BuildReport("matrix_build_projection_perspective() - can't have width or height of zero", 1);
        return;
    }
    Matrix4x4 m;
    Matrix_BuildPerspective(&m, F(a, 0), F(a, 1), F(a, 2), F(a, 3));
    SetMatrixResult(r, m);
}

void F_MatrixBuildPerspectiveFov(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    if (F(a, 0) == 0 || F(a, 1) == 0) {
        Error_BuildReport("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", 1);
        return;
    }
    Matrix4x4 m;
    // The field of view is given in degrees and converted here. The aspect and the two distances
    // are passed as given.
    Matrix_BuildPerspectiveFov(&m, F(a, 0) * kDegreesToRadians, F(a, 1), F(a, 2), F(a, 3));
    SetMatrixResult(r, m);
}

void F_MatrixMultiply(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    if (argc != 2) {
        Error_Fatal("Illegal argument count expected 2 got %d", argc);
        return;
    }
    // Tested apart from the length so that the message tells a wrong type from an array of the
    // wrong size.
    if (!ArrayOf(a[0]) || !ArrayOf(a[1])) {
        Error_Fatal("Illegal argument type expected array");
        return;
    }
    if (!IsMatrix(a[0]) || !IsMatrix(a[1])) {
        Error_Fatal("Illegal matrix expected array with 16 elements");
        return;
    }
    // The order matters: a vertex transformed by the product goes through the first argument's
    // matrix and then the second's.
    const Matrix4x4 left = ReadMatrix(a[0]), right = ReadMatrix(a[1]);
    Matrix4x4 m;
    Matrix_Multiply(&m, &left, &right);
    SetMatrixResult(r, m);
}

void F_MatrixTransformVertex(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    // Without this test a non-array would read as a matrix of zeros and turn every vertex into (0,
    // 0, 0).
    if (!ArrayOf(a[0])) {
        Error_BuildReport("Illegal argument type", 1);
        return;
    }
    // A shorter array reads its missing elements as 0.
    SetVectorResult(r, ReadMatrix(a[0]), F(a, 1), F(a, 2), F(a, 3));
}

void F_FrustumBuild(RValue* r, CInstance*, CInstance*, int, RValue*) {
    Matrix4x4 view, projection, m;
    GR_D3D_GetMatrix(kMatrixView, &view);
    GR_D3D_GetMatrix(kMatrixProjection, &projection);
    // The world matrix is left out, so the planes are in world space and the spheres tested
    // against them must be too.
    Matrix_Multiply(&m, &view, &projection);
    // Clip component j of a row vector is its product with column j, so the planes are sums and
    // differences of columns. Column 3 gives w and columns 0 to 2 give x, y and z.
    auto column = [&](int j, int row) { return m.m[row * 4 + j]; };
    for (int row = 0; row < 4; ++row) {
        // Inside means -w <= x <= w. The lower bound is w + x >= 0, hence column 3 plus column 0,
        // and the upper bound takes the difference. The next rows do the same for y.
        FrustumPlanes[0][row] = column(3, row) + column(0, row);
        FrustumPlanes[1][row] = column(3, row) - column(0, row);
        FrustumPlanes[2][row] = column(3, row) - column(1, row);
        FrustumPlanes[3][row] = column(3, row) + column(1, row);
        // Depth runs from 0 to w in Direct3D, not from -w, so the near plane is the z column
        // alone.
        FrustumPlanes[4][row] = column(2, row);
        FrustumPlanes[5][row] = column(3, row) - column(2, row);
    }
    for (float* plane : FrustumPlanes) {
        // Dividing by the length of the normal, offset included, turns the plane equation into a
        // distance in world units. The sphere test adds a radius to it, which only makes sense at
        // that scale.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int i = 0; i < 4; ++i) plane[i] /= length;
    }
    SetReal(r, 0);
}

void F_FrustumTestSphere(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    const float x = F(a, 0), y = F(a, 1), z = F(a, 2), radius = F(a, 3);
    // One plane with the whole sphere behind it is enough to reject. A sphere near a corner of the
    // frustum can be outside and still pass, so 1 means possibly visible. The planes stay as the
    // last frustum_build left them, even if the camera has moved since.
    for (const float* p : FrustumPlanes) {
        // With a signed distance of -5, a radius of 3 gives -2 and the sphere is out. A radius of
        // 5 gives 0, so a sphere that just touches the plane is kept.
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + radius < 0) {
            SetReal(r, 0);
            return;
        }
    }
    SetReal(r, 1);
}

// ---- matrix stack built-ins ---------------------------------------------------------------------

void F_MatrixStackPush(RValue*, CInstance*, CInstance*, int argc, RValue* a) {
    // Refused at index 50 before anything changes, since the increment below would step past the
    // array.
    if (MatrixTop >= kTopLimit) {
        Error_BuildReport("matrix_stack_push() - stack is full", 1);
        return;
    }
    ++MatrixTop;
    if (argc == 0) {
        // Without an argument the top is duplicated, so a script can change the copy and pop back
        // to the original.
        MatrixStack[MatrixTop] = MatrixStack[MatrixTop - 1];
    } else if (IsMatrix(a[0])) {
        const Matrix4x4 m = ReadMatrix(a[0]);
        // The new matrix goes on the left, so it acts before the ones beneath it, the reverse of
        // AddWorld. Pushing a scale of 2 over a translation of 10 takes x = 1 to 2 and then to 12.
        Matrix_Multiply(&MatrixStack[MatrixTop], &m, &MatrixStack[MatrixTop - 1]);
    } else if (ArrayOf(a[0])) {
        Error_BuildReport("matrix_stack_multiply() - matrix not valid", 1);
    } else {
        Error_BuildReport("matrix_stack_push() - argument must be matrix", 0);
    }
}

void F_MatrixStackPop(RValue*, CInstance*, CInstance*, int, RValue*) {
    // A pop at index 0 resets the base entry to identity, even if matrix_stack_set had replaced
    // it. Higher up, the pop only moves the index and the entry below shows through untouched.
    if (--MatrixTop < 0) MatrixStack_Clear();
}

void F_MatrixStackSet(RValue*, CInstance*, CInstance*, int argc, RValue* a) {
    if (argc != 1 || !ArrayOf(a[0])) {
        Error_BuildReport("matrix_stack_set() - expects matrix", 0);
        return;
    }
    if (!IsMatrix(a[0])) {
        Error_BuildReport("matrix_stack_set() - Illegal matrix", 1);
        return;
    }
    // Overwrites the top entry without multiplying by the one below, and the index does not move.
    MatrixStack[MatrixTop] = ReadMatrix(a[0]);
}

void F_MatrixStackClear(RValue*, CInstance*, CInstance*, int, RValue*) { MatrixStack_Clear(); }
void F_MatrixStackTop(RValue* r, CInstance*, CInstance*, int, RValue*) { SetMatrixResult(r, MatrixStack_Top()); }
// Empty means that only the base entry is left. A matrix set at index 0 does not change the
// answer.
void F_MatrixStackIsEmpty(RValue* r, CInstance*, CInstance*, int, RValue*) { SetReal(r, MatrixTop == 0 ? 1 : 0); }

// The first number in a row matches the arguments its handler reads, such as 13 for
// F_SetProjectionExt, which reads indices 0 to 12. Keep the two in step when a handler changes.
constexpr BuiltinRow kProjectionBuiltins[] = {
    {"d3d_set_projection", F_SetProjection, 9, 1, When::NotVersion2},
    {"d3d_set_projection_ext", F_SetProjectionExt, 13, 1, When::NotVersion2},
    {"d3d_set_projection_ortho", F_SetProjectionOrtho, 5, 1, When::NotVersion2},
    {"d3d_set_projection_perspective", F_SetProjectionPerspective, 5, 1, When::NotVersion2},
    {"d3d_transform_set_identity", F_TransformSet<Identity>, 0, 1, When::NotVersion2},
    {"d3d_transform_set_translation", F_TransformSet<Translation>, 3, 1, When::NotVersion2},
    {"d3d_transform_set_scaling", F_TransformSet<Scaling>, 3, 1, When::NotVersion2},
    {"d3d_transform_set_rotation_x", F_TransformSet<Rotation<Matrix_BuildRotationX>>, 1, 1, When::NotVersion2},
    {"d3d_transform_set_rotation_y", F_TransformSet<Rotation<Matrix_BuildRotationY>>, 1, 1, When::NotVersion2},
    {"d3d_transform_set_rotation_z", F_TransformSet<Rotation<Matrix_BuildRotationZ>>, 1, 1, When::NotVersion2},
    {"d3d_transform_set_rotation_axis", F_TransformSet<RotationAxis>, 4, 1, When::NotVersion2},
    {"d3d_transform_add_translation", F_TransformAdd<Translation>, 3, 1, When::NotVersion2},
    {"d3d_transform_add_scaling", F_TransformAdd<Scaling>, 3, 1, When::NotVersion2},
    {"d3d_transform_add_rotation_x", F_TransformAdd<Rotation<Matrix_BuildRotationX>>, 1, 1, When::NotVersion2},
    {"d3d_transform_add_rotation_y", F_TransformAdd<Rotation<Matrix_BuildRotationY>>, 1, 1, When::NotVersion2},
    {"d3d_transform_add_rotation_z", F_TransformAdd<Rotation<Matrix_BuildRotationZ>>, 1, 1, When::NotVersion2},
    {"d3d_transform_add_rotation_axis", F_TransformAdd<RotationAxis>, 4, 1, When::NotVersion2},
    {"d3d_transform_stack_clear", F_TransformStackClear, 0, 1, When::NotVersion2},
    {"d3d_transform_stack_empty", F_StackOp<TransformStack_IsEmpty>, 0, 1, When::NotVersion2},
    {"d3d_transform_stack_push", F_StackOp<TransformStack_Push>, 0, 1, When::NotVersion2},
    {"d3d_transform_stack_pop", F_StackOp<TransformStack_Pop>, 0, 1, When::NotVersion2},
    {"d3d_transform_stack_top", F_StackOp<TransformStack_Top>, 0, 1, When::NotVersion2},
    {"d3d_transform_stack_discard", F_StackOp<TransformStack_Discard>, 0, 1, When::NotVersion2},
    {"d3d_transform_vertex", F_TransformVertex, 3, 1, When::NotVersion2},
};

constexpr BuiltinRow kMatrixBuiltins[] = {
    {"matrix_get", F_MatrixGet, 1, 1, When::Always},
    {"matrix_set", F_MatrixSet, 2, 1, When::Always},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0, 1, When::Always},
    {"matrix_build", F_MatrixBuild, 9, 1, When::Always},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 1, When::Always},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4, 1, When::Always},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4, 1, When::Always},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4, 1, When::Always},
    {"matrix_multiply", F_MatrixMultiply, 2, 1, When::Always},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 1, When::Always},
    {"frustum_build", F_FrustumBuild, 0, 1, When::Always},
    {"frustum_test_sphere", F_FrustumTestSphere, 4, 1, When::Always},
};

constexpr BuiltinRow kMatrixStackBuiltins[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0, 1, When::Always},
    {"matrix_stack_pop", F_MatrixStackPop, 0, 1, When::Always},
    {"matrix_stack_set", F_MatrixStackSet, 1, 1, When::Always},
    {"matrix_stack_clear", F_MatrixStackClear, 0, 1, When::Always},
    {"matrix_stack_top", F_MatrixStackTop, 0, 1, When::Always},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1, When::Always},
};

}  // namespace

bool GR_D3D_Set3DMode(bool on) {
    if (on != Graphics3DMode) {
        // Must come before the switch: vertices batched so far belong to the old mode and have to
        // be drawn with its states.
        GraphicsFlush();
        Graphics3DMode = on;
        GR_SetPerspective(on);
        GR_SetHidden(on);
    }
    return true;
}

void GR_SetDrawDepth(float depth) {
    // The mode is looked at when the depth is set, and a later mode change does not revise the
    // stored value. In layer or 3D mode 20000 is stored as 16000, otherwise as 0.
    GraphicsDrawDepth = LayerMode || Graphics3DMode ? std::clamp(depth, -kDepthLimit, kDepthLimit) : 0.0f;
}

void Projection_SetLookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
    Matrix4x4 view;
    Matrix_BuildLookAt(&view, &from, &to, &up);
    GR_D3D_SetMatrix(kMatrixView, &view);
    GR_InvalidateCullRect();
}

void Projection_SetPerspectiveFov(float fovDegrees, float aspect, float zNear, float zFar) {
    Matrix4x4 m;
    // Only the projection changes here. The view stays as it was, so the caller sets the camera
    // separately, as F_SetProjectionExt does.
    Matrix_BuildPerspectiveFov(&m, fovDegrees * kDegreesToRadians, aspect, zNear, zFar);
    SetProjectionMatrix(m, 0, zNear, zFar);
    GraphicsScriptOrtho = false;
}

void Projection_SetOrtho(float x, float y, float width, float height, float angle) {
    // The angle is in degrees and is negated: 90 becomes about -1.5708, which makes the up vector
    // about (-1, 0, 0).
    SetRectView(x, y, width, height, -angle * 3.1415927f / 180.0f, -16000.0f);
    Matrix4x4 m;
    // A negative height turns y downwards on screen.
    Matrix_BuildOrtho(&m, width, -height, kNear, kFar);
    SetProjectionMatrix(m, 1, kNear, kFar);
    GraphicsScriptOrtho = true;
}

void Projection_SetPerspective(float x, float y, float width, float height, float angle) {
    // The eye stands one rectangle width in front of z = 0, the distance at which the frustum
    // built below is as wide as the rectangle.
    SetRectView(x, y, width, height, -angle * kDegreesToRadians, -width);
    Matrix4x4 m;
    // The frustum is 1 wide and height / width high at distance 1. For 640 by 480 that is 1 by
    // 0.75, which grows to 640 by 480 at distance 640, so the plane z = 0 shows exactly the
    // rectangle. The width must not be 0.
    Matrix_BuildPerspective(&m, 1.0f, height / width, kNear, kFar);
    SetProjectionMatrix(m, 0, kNear, kFar);
    GraphicsScriptOrtho = false;
}

// Only the index is reset. The device keeps its current world matrix.
void TransformStack_Clear() { TransformTop = -1; }
bool TransformStack_IsEmpty() { return TransformTop < 0; }

bool TransformStack_Push() {
    if (TransformTop >= kTopLimit) return false;
    // Saves a copy of the current world matrix, which stays in force until something else sets it.
    TransformStack[++TransformTop] = World();
    return true;
}

bool TransformStack_Pop() {
    if (TransformTop < 0) return false;
    // Restores the newest saved matrix and then steps down, so the entry is read before its slot
    // counts as free.
    SetWorld(TransformStack[TransformTop--]);
    return true;
}

bool TransformStack_Top() {
    if (TransformTop < 0) return false;
    // Restores like a pop but keeps the entry, so the same matrix can be restored again.
    SetWorld(TransformStack[TransformTop]);
    return true;
}

bool TransformStack_Discard() {
    if (TransformTop < 0) return false;
    // Drops the newest entry without sending it, leaving the current world matrix alone.
    --TransformTop;
    return true;
}

void MatrixStack_Clear() {
    MatrixStack[0] = kMatrixIdentity;
    MatrixTop = 0;
}
int32_t MatrixStack_TopIndex() { return MatrixTop; }
// A reference into the stack itself, so a later set or a push that reuses the slot shows through
// it. Copy the matrix to keep it.
const Matrix4x4& MatrixStack_Top() { return MatrixStack[MatrixTop]; }

void Projection_RegisterBuiltins() { Builtin_RegisterTable(kProjectionBuiltins); }
void Projection_RegisterMatrixBuiltins() { Builtin_RegisterTable(kMatrixBuiltins); }
void Projection_RegisterMatrixStackBuiltins() {
    MatrixStack[0] = kMatrixIdentity;
    Builtin_RegisterTable(kMatrixStackBuiltins);
}

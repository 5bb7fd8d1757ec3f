// tests/resources/path_builtins_test.cpp: the path built-ins over the table: defaults and reports for
// missing paths, additions, copies, deletions and edits, and paths drawn into the batch.
#include "resources/path_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "graphics/draw_colour.h"
#include "graphics/vertex_batch.h"
#include "resources/path.h"
#include "resources/path_table.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

// The built-ins work on the table alone; no game data is needed.
class PathBuiltins : public ::testing::Test {
protected:
    // Starts each test with no report pending and an empty table. The tests depend on the latter:
    // the first path added must get index 0.
    void SetUp() override {
        RunnerHeadless = true;
        Error_ResetState();
        Path_ResetTable();
    }
    void TearDown() override {
        Path_ResetTable();
        Error_ResetState();
    }

    static std::string RunText(BuiltinRoutine routine, std::vector<RValue> args) {
        RValue r = Call(routine, std::move(args));
        // The text is copied before the result is freed, since the pointer belongs to the value. A
        // result that is not a string gives "".
        const char* text = r.Kind() == kKindString ? RValue_StringText(&r) : nullptr;
        std::string out = text ? text : "";
        RValue_FreeIfNeeded(&r);
        return out;
    }
    // The last report's text, then forgets it; "" when nothing was reported.
    static std::string LastReport() {
        std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
        // Forgetting the report keeps it from satisfying the next check, so every match belongs to
        // a call made since the last look.
        Error_ResetState();
        return text;
    }
    // Matches part of the text and uses the report up: asking twice in a row gives false the
    // second time.
    static bool Reported(const char* message) { return LastReport().find(message) != std::string::npos; }
};

TEST_F(PathBuiltins, MissingPathsGiveDefaultsAndOnlyFourBuiltinsReport) {
    struct Getter {
        const char* name;
        BuiltinRoutine routine;
        double missing;
    };
    // The yes/no getters answer 0 for a missing path and the numeric ones -1.
    const Getter kGetters[] = {
        {"path_exists", F_PathExists, 0},          {"path_get_length", F_PathGetLength, -1},
        {"path_get_time", F_PathGetTime, -1},      {"path_get_kind", F_PathGetKind, -1},
        {"path_get_closed", F_PathGetClosed, 0},   {"path_get_precision", F_PathGetPrecision, -1},
        {"path_get_number", F_PathGetNumber, -1},  {"path_get_point_x", F_PathGetPointX, -1},
        {"path_get_point_y", F_PathGetPointY, -1}, {"path_get_point_speed", F_PathGetPointSpeed, -1},
        {"path_get_x", F_PathGetX, -1},            {"path_get_y", F_PathGetY, -1},
        {"path_get_speed", F_PathGetSpeed, -1},
    };
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(g.name);
        // All getters receive the same two arguments; the second is the point number or position
        // for those that take one.
        EXPECT_EQ(CallReal(g.routine, {Real(3), Real(0)}), g.missing);
    }
    EXPECT_EQ(RunText(F_PathGetName, {Real(3)}), "<undefined>");
    EXPECT_EQ(RunText(F_PathName, {Real(-1)}), "<undefined>");
    for (BuiltinRoutine edit : {F_PathSetKind, F_PathAddPoint, F_PathInsertPoint, F_PathRotate, F_PathShift,
                                F_PathClearPoints, F_PathReverse}) {
        // Five arguments are enough for the longest of these calls, and index 3 does not exist in
        // the empty table.
        Call(edit, {Real(3), Real(0), Real(1), Real(2), Real(3)});
    }
    // One look covers both loops, because a report from any of the calls would still be held here.
    EXPECT_EQ(LastReport(), "") << "getters, setters and edits stay silent";
    // An edit to a missing index must not create the path.
    EXPECT_EQ(Path_Count(), 0);

    struct Reporter {
        BuiltinRoutine routine;
        std::vector<RValue> args;
        const char* message;
    };
    // Every index here is missing, so each call fails at its first check. For F_PathAssign the
    // target comes first and the source second.
    const Reporter kReporters[] = {
        {F_PathDuplicate, {Real(3)}, "Trying to duplicate non-existing path."},
        {F_PathDelete, {Real(3)}, "Trying to delete non-existing path."},
        {F_PathAssign, {Real(0), Real(3)}, "Error assigning a path."},
        {F_PathAppend, {Real(3), Real(0)}, "Appending to non-existing path."},
        {F_DrawPath, {Real(3), Real(0), Real(0), Real(0)}, "Trying to drawn non-existing path."},
    };
    for (const Reporter& r : kReporters) {
        SCOPED_TRACE(r.message);
        Call(r.routine, r.args);
        EXPECT_TRUE(Reported(r.message));
    }
    // Appending has a separate message for a missing source, which can be reached only when the
    // target exists.
    const int32_t made = int32_t(CallReal(F_PathAdd));
    Call(F_PathAppend, {Real(made), Real(7)});
    EXPECT_TRUE(Reported("Appending a non-existing path."));
}

TEST_F(PathBuiltins, AddDuplicateAssignAppendAndDelete) {
    EXPECT_EQ(CallReal(F_PathAdd), 0);
    EXPECT_EQ(RunText(F_PathGetName, {Real(0)}), "__newpath0");
    Call(F_PathSetClosed, {Real(0), Real(0)});
    Call(F_PathSetKind, {Real(0), Real(1)});
    Call(F_PathSetPrecision, {Real(0), Real(2)});
    // Adds (0, 0) and then (10, 5) twice; the second copy is there to be changed below.
    for (double x : {0.0, 10.0, 10.0}) Call(F_PathAddPoint, {Real(0), Real(x), Real(x == 0 ? 0 : 5), Real(100)});
    // Inserting at index 1 moves the later points up, so the duplicate becomes point 3, which the
    // next call turns into (10, 10). The path is now (0, 0), (5, 0), (10, 5), (10, 10).
    Call(F_PathInsertPoint, {Real(0), Real(1), Real(5), Real(0), Real(40)});
    Call(F_PathChangePoint, {Real(0), Real(3), Real(10), Real(10), Real(60)});
    EXPECT_EQ(CallReal(F_PathGetNumber, {Real(0)}), 4);
    EXPECT_EQ(CallReal(F_PathGetPointSpeed, {Real(0), Real(1)}), 40);
    // A missing point on an existing path gives 1, unlike a missing path, which gives -1.
    EXPECT_EQ(CallReal(F_PathGetPointSpeed, {Real(0), Real(9)}), 1) << "a point past the end";
    EXPECT_EQ(CallReal(F_PathGetPointY, {Real(0), Real(3)}), 10);
    EXPECT_EQ(CallReal(F_PathGetKind, {Real(0)}), 1);
    EXPECT_EQ(CallReal(F_PathGetClosed, {Real(0)}), 0);
    // Positions run from 0 at the start to 1 at the end, so 1 is the last point of this open path.
    EXPECT_EQ(CallReal(F_PathGetX, {Real(0), Real(1)}), 10);
    EXPECT_EQ(CallReal(F_PathGetSpeed, {Real(0), Real(0)}), 100);
    const CPath* first = Path_Get(0);
    EXPECT_FLOAT_EQ(float(CallReal(F_PathGetTime, {Real(0), Real(0.5)})), first->GetTime() * 0.5f);

    EXPECT_EQ(CallReal(F_PathDuplicate, {Real(0)}), 1);
    // The name follows the new index and is not copied from the source.
    EXPECT_EQ(RunText(F_PathGetName, {Real(1)}), "__newpath1");
    EXPECT_EQ(CallReal(F_PathGetLength, {Real(1)}), CallReal(F_PathGetLength, {Real(0)}));
    EXPECT_EQ(CallReal(F_PathGetPrecision, {Real(1)}), 2);

    // Assigning onto an empty slot inside the table fills it with a copy; its name stays unset.
    EXPECT_EQ(CallReal(F_PathDelete, {Real(1)}), 1);
    EXPECT_EQ(CallReal(F_PathExists, {Real(1)}), 0);
    EXPECT_EQ(RunText(F_PathGetName, {Real(1)}), "<undefined>");
    Call(F_PathAssign, {Real(1), Real(0)});
    EXPECT_EQ(LastReport(), "");
    EXPECT_EQ(CallReal(F_PathGetNumber, {Real(1)}), 4);
    EXPECT_EQ(Path_Count(), 2) << "indices are never reused";
    // Index 2 equals the count: assigning fills slots that exist and never extends the table.
    Call(F_PathAssign, {Real(2), Real(0)});
    EXPECT_TRUE(Reported("Error assigning a path.")) << "a target at the count";
    EXPECT_EQ(Path_Count(), 2);

    // The table function gives its own message for a self-assignment. Through the built-in, the
    // general message is the one left as the last report.
    EXPECT_FALSE(Path_Assign(0, 0));
    EXPECT_TRUE(Reported("ERROR: Can not assign a path to itself!"));
    Call(F_PathAssign, {Real(0), Real(0)});
    EXPECT_TRUE(Reported("Error assigning a path."));
    EXPECT_EQ(CallReal(F_PathGetNumber, {Real(0)}), 4);

    // Appending a path to itself must copy only the points it had at the start. The copies begin
    // at index 4, so point 5 repeats point 1, whose x is 5.
    Call(F_PathAppend, {Real(0), Real(0)});
    EXPECT_EQ(CallReal(F_PathGetNumber, {Real(0)}), 8);
    EXPECT_EQ(CallReal(F_PathGetPointX, {Real(0), Real(5)}), 5);
    Call(F_PathDeletePoint, {Real(0), Real(0)});
    EXPECT_EQ(CallReal(F_PathGetNumber, {Real(0)}), 7);
    Call(F_PathClearPoints, {Real(0)});
    EXPECT_EQ(CallReal(F_PathGetNumber, {Real(0)}), 0);
    EXPECT_EQ(CallReal(F_PathGetLength, {Real(0)}), 0);
}

TEST_F(PathBuiltins, TransformBuiltinsReachThePath) {
    // The steps are chained, and their order matters to the expected numbers. After the shift, the
    // box from (10, 20) to (110, 70) has its middle at (60, 45), and none of the later steps moves
    // it.
    const int32_t p = int32_t(CallReal(F_PathAdd));
    Call(F_PathSetClosed, {Real(p), Real(0)});
    Call(F_PathAddPoint, {Real(p), Real(0), Real(0), Real(100)});
    Call(F_PathAddPoint, {Real(p), Real(100), Real(0), Real(100)});
    Call(F_PathAddPoint, {Real(p), Real(100), Real(50), Real(100)});
    Call(F_PathShift, {Real(p), Real(10), Real(20)});       // (10, 20) (110, 20) (110, 70)
    Call(F_PathRescale, {Real(p), Real(0.5), Real(2)});     // about (60, 45): (35, -5) (85, -5) (85, 95)
    Call(F_PathMirror, {Real(p)});                          // (85, -5) (35, -5) (35, 95)
    Call(F_PathFlip, {Real(p)});                            // (85, 95) (35, 95) (35, -5)
    Call(F_PathReverse, {Real(p)});                         // (35, -5) (35, 95) (85, 95)
    Call(F_PathRotate, {Real(p), Real(180)});               // about (60, 45): (85, 95) (85, -5) (35, -5)
    // The comparisons allow a small tolerance because the rotation works in floating point.
    const double kWant[3][2] = {{85, 95}, {85, -5}, {35, -5}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(CallReal(F_PathGetPointX, {Real(p), Real(i)}), kWant[i][0], 1e-3);
        EXPECT_NEAR(CallReal(F_PathGetPointY, {Real(p), Real(i)}), kWant[i][1], 1e-3);
    }
    // Rescaling turned the sides of 100 and 50 into 50 and 100; the other steps keep lengths, so
    // the sum is 150 again.
    EXPECT_NEAR(CallReal(F_PathGetLength, {Real(p)}), 150, 1e-3);
}

class PathDraw : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Memory mode keeps the vertices in the batch's store, where Batch can read them back.
        GR_Batch_SetMode(kBatchModeMemory);
        DrawColour = DrawColourData{};
        Path_ResetTable();
    }
    void TearDown() override {
        // Pending vertices are flushed while the mode they were made in still holds; only then is
        // the ring mode restored for other tests.
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        DrawColour = DrawColourData{};
        Path_ResetTable();
        Error_ResetState();
        GraphicsTest::TearDown();
    }
    // The cast holds only for coloured vertices, which is why the first test checks the batch's
    // vertex type before reading.
    const Vertex16* Batch() const { return reinterpret_cast<const Vertex16*>(VertexBatch.store); }

    // A straight path through the points, in a new slot of the table.
    static CPath* MakePath(bool closed, std::initializer_list<std::pair<float, float>> points) {
        // The table owns the path; the returned pointer is good until the slot is deleted or the
        // table reset.
        CPath* path = Path_Get(Path_Add());
        path->SetClosed(closed);
        for (const auto& [x, y] : points) path->AddPoint(x, y, 100);
        return path;
    }
};

TEST_F(PathDraw, AClosedPathIsOneLineStripOfFourPixelSteps) {
    // The square's length is 400: 100 steps, one more to close it, at fractions k / 101.
    CPath* square = MakePath(true, {{5, 5}, {105, 5}, {105, 105}, {5, 105}});
    DrawColour.colour = 0x80112233u;
    DrawColour.depth = 7;
    square->Draw(20, 30, false);
    ASSERT_EQ(VertexBatch.storeCount, 101u);
    EXPECT_EQ(VertexBatch.primitive, 3);
    EXPECT_EQ(VertexBatch.vertexType, kVertexTypeColour);
    EXPECT_EQ(VertexBatch.page, nullptr) << "no texture";
    const Vertex16* v = Batch();
    EXPECT_FLOAT_EQ(v[0].x, 20) << "a relative drawing puts the start at (x, y)";
    EXPECT_FLOAT_EQ(v[0].y, 30);
    EXPECT_EQ(v[0].z, 7);
    EXPECT_EQ(v[0].colour, 0x80112233u);
    // The path starts at (5, 5) and is drawn from (20, 30), so every vertex is moved by (15, 25).
    // The fraction is summed step by step, as k / 101 could round differently.
    float t = 0;
    for (int k = 0; k < 101; ++k, t += 1.0f / 101) {
        const PathPoint p = square->GetPosition(t);
        ASSERT_FLOAT_EQ(v[k].x, p.x + 15) << k;
        ASSERT_FLOAT_EQ(v[k].y, p.y + 25) << k;
    }
    // The last fraction is 100 / 101, on the side running back along x = 5. So x is already 20,
    // although y is still about 4 short of the start.
    EXPECT_NEAR(v[100].x, 20, 1e-2) << "the last step returns near the start";
}

TEST_F(PathDraw, VertexCountRoundsAQuarterOfTheLengthHalfToEven) {
    struct Case {
        float length;
        uint32_t vertices;
    };
    // A quarter of each length lies exactly halfway: 0.5 goes to 0, 1.5 to 2, 2.5 to 2 and 3.5 to
    // 4. Ordinary rounding away from zero would give 1 and 3 for the first and third.
    for (const Case c : {Case{2, 0}, Case{6, 2}, Case{10, 2}, Case{14, 4}}) {
        SCOPED_TRACE(c.length);
        // Empties the batch, so the count and primitive below come from this case alone.
        GraphicsFlush();
        const int32_t index = Path_Add();
        Path_Get(index)->SetClosed(false);
        Path_Get(index)->AddPoint(3, 4, 100);
        Path_Get(index)->AddPoint(3 + c.length, 4, 100);
        // The last argument asks for absolute drawing, so 50 and 60 must have no effect.
        std::vector<RValue> args = {Real(index), Real(50), Real(60), Real(1)};
        F_DrawPath(nullptr, nullptr, nullptr, 4, args.data());
        EXPECT_EQ(VertexBatch.storeCount, c.vertices);
        if (c.vertices == 0) {
            EXPECT_EQ(VertexBatch.primitive, -1) << "nothing asked of the batch";
            continue;
        }
        EXPECT_FLOAT_EQ(Batch()[0].x, 3) << "absolute: the path at its own coordinates, whatever x and y";
        // The step is the length divided by the vertex count: for length 6 and 2 vertices it is 3,
        // which puts the second vertex at x = 6, short of the path's end at 9.
        EXPECT_FLOAT_EQ(Batch()[1].x, 3 + c.length / float(c.vertices));
    }
}

}  // namespace

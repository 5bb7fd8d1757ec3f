// tests/graphics/buffer_transfers_test.cpp: the buffer built-ins that move bytes between buffers and vertex
// buffers (recording device) or surfaces (OpenGL device, SDL's offscreen driver).
#include "graphics/buffer_transfers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_builtins.h"
#include "library/buffers/buffer_table.h"
#include "library/buffers/buffer_transfer_hooks.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Real;

// Gives the fixtures below the two capture calls by name, without making the capture a second base
// of each fixture.
struct Report : FatalCapture {
    using FatalCapture::Reset;
    using FatalCapture::TakeFatal;
};

// Calls a built-in by name with every argument passed as a real, which is why the tests cast ids
// and offsets to double.
double Num(const char* name, std::vector<double> args = {}) {
    std::vector<RValue> values;
    for (double d : args) values.push_back(Real(d));
    return builtin_test::CallReal(name, values);
}

// For built-ins whose result is not a number.
void Call(const char* name, std::vector<double> args = {}) {
    std::vector<RValue> values;
    for (double d : args) values.push_back(Real(d));
    // The result may be of any kind, so it is released here instead of being read as a number.
    RValue r = builtin_test::Call(name, values);
    RValue_FreeIfNeeded(&r);
}

// Runs the vertex buffer transfers with a clean table of built-ins. The registrations, hooks and
// buffers are global, so set-up installs them and tear-down takes them away again for each test.
class BufferTransfers : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Empties the table first, so that the registrations below do not meet entries left by an
        // earlier test.
        Builtin_FreeAll();
        RegisterVertexFunctions();
        RegisterVertexFormatFunctions();
        Buffer_RegisterBuiltins();
        BufferTransfers_InstallHooks();
        Report::Reset();
        RunnerHeadless = true;
        LaunchedGameMode = true;
    }
    void TearDown() override {
        // The hooks are global function pointers; an empty set keeps later tests from calling into
        // the transfers.
        Buffer_TransferHooks = BufferTransferHooks{};
        Buffer_FreeAll();
        // Vertex buffers and formats go before the base tear-down, while the graphics set-up they
        // were made under still stands.
        VertexBuffer_FreeAll();
        VertexFormat_ReleaseAll();
        Builtin_FreeAll();
        Report::Reset();
        LaunchedGameMode = false;
        GraphicsTest::TearDown();
    }
    // Three vertices of a position and a colour (stride 16): x = 1, 2, 3.
    double ThreeVertices() {
        Call("vertex_format_begin");
        Call("vertex_format_add_position_3d");
        Call("vertex_format_add_colour");
        // The finished format's id is needed by vertex_begin, so the format is completed before
        // any vertex is written.
        const double format = Num("vertex_format_end");
        const double vb = Num("vertex_create_buffer");
        Call("vertex_begin", {vb, format});
        // Position takes 12 bytes and colour 4, so vertex i starts at byte 16 * (i - 1) and opens
        // with its x. That lets a test tell from one float which vertex was copied.
        for (int i = 1; i <= 3; ++i) {
            Call("vertex_position_3d", {vb, double(i), 0, 0});
            Call("vertex_colour", {vb, 0xFF, 1});
        }
        Call("vertex_end", {vb});
        return vb;
    }
    // Copies the bytes out instead of casting the pointer, so the offset need not be aligned for a
    // float.
    static float XAt(int32_t buffer, int32_t offset) {
        float x = 0;
        std::memcpy(&x, Buffer_Get(buffer)->data + offset, 4);
        return x;
    }
};

TEST_F(BufferTransfers, VertexBytesReachNewAndExistingBuffers) {
    const double vb = ThreeVertices();
    const int32_t whole = int32_t(Num("buffer_create_from_vertex_buffer", {vb, buffer_fixed, 1}));
    ASSERT_GE(whole, 0);
    // Three vertices of 16 bytes each.
    EXPECT_EQ(Buffer_Get(whole)->size, 48);
    EXPECT_EQ(std::memcmp(Buffer_Get(whole)->data, VertexBuffer_Get(int32_t(vb))->data, 48), 0);

    // From the second vertex; a count past the end is cut.
    const int32_t part = int32_t(Num("buffer_create_from_vertex_buffer_ext", {vb, buffer_grow, 4, 1, 10}));
    ASSERT_GE(part, 0);
    // Start 1 leaves 3 - 1 = 2 of the 10 vertices asked for, hence 2 * 16 = 32 bytes.
    EXPECT_EQ(Buffer_Get(part)->size, 32);
    EXPECT_EQ(XAt(part, 0), 2.0f);
    EXPECT_EQ(XAt(part, 16), 3.0f);

    // Into an existing grow buffer at an offset: it grows to take them.
    const int32_t target = Buffer_Create(4, buffer_grow, 1);
    // The arguments are the vertex buffer, first vertex, vertex count, destination and byte
    // offset.
    Call("buffer_copy_from_vertex_buffer", {vb, 2, 1, double(target), 4});
    // The copy ends at 4 + 16 = 20, but a grow buffer may take more than it needs, so only the
    // lower bound is checked.
    EXPECT_GE(Buffer_Get(target)->size, 20);
    EXPECT_EQ(XAt(target, 4), 3.0f);
    // Neither cutting the count nor growing the target counts as an error.
    EXPECT_EQ(Report::TakeFatal(), "");
}

TEST_F(BufferTransfers, RefusalsReportAndGiveMinusOne) {
    const double vb = ThreeVertices();
    // Exists but has never been begun, so it holds no vertices; this separates the empty case from
    // the missing one.
    const double empty = Num("vertex_create_buffer");
    const double target = Buffer_Create(4, buffer_fixed, 1);
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // Each row breaks one rule and keeps its other arguments valid. Ids 77 and 99 were not created
    // here, and with vertices 0 to 2 a start of 3 is the first one out of range.
    const Case kCases[] = {
        {"buffer_create_from_vertex_buffer", {77, 0, 1}, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {empty, 0, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {vb, 0, 2000}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {vb, 0, 1, 0, 0}, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {vb, 0, 1, 3, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {77, 0, 1, target, 0}, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {vb, -1, 1, target, 0}, "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {vb, 0, 1, 99, 0}, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        // The copying built-in does not return a number, so only its message is checked; the
        // creating ones must also give -1.
        if (std::string(c.name) == "buffer_copy_from_vertex_buffer") Call(c.name, c.args);
        else EXPECT_EQ(Num(c.name, c.args), -1);
        EXPECT_EQ(Report::TakeFatal(), c.message);
    }
    // A kind that no buffer has: the table's own error, and no buffer.
    EXPECT_EQ(Num("buffer_create_from_vertex_buffer", {vb, 9, 1}), -1);
    // This message comes from the buffer table and not from the transfer, so only its telling part
    // is matched.
    EXPECT_NE(Report::TakeFatal().find("Unknown buffer type"), std::string::npos);

    // Freezing comes last because the cases above all need this vertex buffer readable.
    Call("vertex_freeze", {vb});
    EXPECT_EQ(Num("buffer_create_from_vertex_buffer", {vb, 0, 1}), -1);
    EXPECT_EQ(Report::TakeFatal(), "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
    // The start, count and target are valid, so the frozen state is the only reason left to
    // refuse.
    Call("buffer_copy_from_vertex_buffer", {vb, 0, 1, target, 0});
    EXPECT_EQ(Report::TakeFatal(), "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
}

// The surface transfers need real pixels, so this fixture runs on the OpenGL device and has to
// cope with a base set-up that skipped the test.
class BufferSurfaces : public GlGraphicsTest {
protected:
    void SetUp() override {
        GlGraphicsTest::SetUp();
        // A skip in the base only returns from the base's own set-up, so it has to be tested again
        // before surfaces are touched.
        if (IsSkipped()) return;
        Surface_ResetAll();
        Builtin_FreeAll();
        Buffer_RegisterBuiltins();
        BufferTransfers_InstallHooks();
        Report::Reset();
        RunnerHeadless = true;
        LaunchedGameMode = true;
    }
    void TearDown() override {
        Buffer_TransferHooks = BufferTransferHooks{};
        Buffer_FreeAll();
        Builtin_FreeAll();
        Report::Reset();
        LaunchedGameMode = false;
        // Tear-down runs even for a skipped test. The surfaces are then left alone, since set-up
        // never reached them; otherwise they are released before the base tears the device down.
        if (!IsSkipped()) {
            Surface_ReleaseAll();
            Surface_ResetAll();
        }
        GlGraphicsTest::TearDown();
    }
};

TEST_F(BufferSurfaces, PixelsGoOutWithRowGapsAndComeBack) {
    if (IsSkipped()) return;
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(2, 2, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    // The engine's colour keeps red in the low byte, while the buffer receives blue first, so this
    // red reads back as 0, 0, 255, 255.
    GR_Draw_ClearAlpha(0x0000FF, 1.0f);  // red
    ASSERT_TRUE(Surface_ResetTarget());

    // Rows of 8 bytes, 4 apart, after a 2-byte offset: 2 + 8 + 4 + 8 = 22 bytes.
    const int32_t buffer = Buffer_Create(22, buffer_fixed, 1);
    // The last two arguments are the byte offset and the gap between rows.
    Call("buffer_get_surface", {double(buffer), double(surface), 0, 2, 4});
    // This pointer is used again after later transfers; that holds because a fixed buffer keeps
    // its size and so its storage.
    const uint8_t* bytes = Buffer_Get(buffer)->data;
    const std::vector<uint8_t> red = {0, 0, 255, 255};  // blue, green, red, alpha
    // Row 0 has its pixels at 2 and 6. Row 1 starts at 2 + 8 + 4 = 14, so its second pixel is at
    // 18 and bytes 10 to 13 are the gap.
    for (int32_t at : {2, 6, 14, 18}) EXPECT_EQ(std::vector<uint8_t>(bytes + at, bytes + at + 4), red) << at;
    EXPECT_EQ(std::vector<uint8_t>(bytes + 10, bytes + 14), std::vector<uint8_t>(4, 0)) << "the gap is left alone";

    // Too small a buffer for the rows is left as it was.
    const int32_t small = Buffer_Create(21, buffer_fixed, 1);
    // One byte short of the 22 that the two rows and their gap take.
    Call("buffer_get_surface", {double(small), double(surface), 0, 2, 4});
    EXPECT_EQ(Buffer_Get(small)->data[2], 0);

    // Green pixels back onto the surface, contiguously from the offset.
    const int32_t green = Buffer_Create(20, buffer_fixed, 1);
    // Four pixels of 4 bytes after the 4-byte offset fill the buffer exactly: 4 + 16 = 20.
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t pixel[4] = {0, 255, 0, 255};
        std::memcpy(Buffer_Get(green)->data + 4 + 4 * i, pixel, 4);
    }
    Call("buffer_set_surface", {double(green), double(surface), 0, 4, 0});
    // Read back with the earlier layout, so the last pixel is again at byte 18 and must now be
    // green.
    Call("buffer_get_surface", {double(buffer), double(surface), 0, 2, 4});
    EXPECT_EQ(std::vector<uint8_t>(bytes + 18, bytes + 22), (std::vector<uint8_t>{0, 255, 0, 255}));

    // The surface id is the only bad argument here, and the buffer id the only one in the next
    // call, so each message can be tied to its own check.
    Call("buffer_get_surface", {double(buffer), 999, 0, 0, 0});
    EXPECT_EQ(Report::TakeFatal(), "surface does not exist 999");
    Call("buffer_set_surface", {77, double(surface), 0, 0, 0});
    EXPECT_EQ(Report::TakeFatal(), "Illegal Buffer Index 77");
    ASSERT_TRUE(End_Frame(false));
}

}  // namespace

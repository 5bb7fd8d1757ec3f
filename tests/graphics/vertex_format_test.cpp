// tests/graphics/vertex_format_test.cpp: user vertex formats built through their built-ins: layout and
// declaration, ids, limits and refusals, the byte-order swap, and drawing in a format.
#include "graphics/vertex_format.h"

#include <vector>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "graphics/vertex_batch.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Call;
using builtin_test::Real;

// Formats are built by calling the script built-ins by name, as a game would, and are then checked
// in three places: the stored format, the declaration call logged by the device, and the error
// report. A format is begun, gets its elements one by one, and receives its id when it is ended;
// that id then serves as the vertex type for strides, batches and frozen buffers. Log lines are
// compared as text, so a declaration handle is first turned into the form the log prints.
std::string Handle(GpuDeclaration d) { return d ? "#" + std::to_string(d.id & 0xFFFFF) : "none"; }

class VertexFormatTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Ids depend on how many formats were made before, so each test starts with none and with
        // the sequence at 0.
        VertexFormat_ReleaseAll();
        VertexFormats.sequence = 0;
        // The table then holds the functions registered on the next line, which Call looks up by
        // name.
        Builtin_FreeAll();
        RegisterVertexFormatFunctions();
        Error_ResetState();
        // Drops the calls made by the set-up, since some tests read the first logged line
        // directly.
        Calls().clear();
    }
    void TearDown() override {
        // Formats own device declarations, so they are released before the base fixture's
        // teardown.
        VertexFormat_ReleaseAll();
        Builtin_FreeAll();
        Error_ResetState();
        GraphicsTest::TearDown();
    }


    // Builds a format from the named add built-ins and returns its id.
    static int32_t Build(std::initializer_list<const char*> adds) {
        // Reports from the adds are not checked here; a test that cares about them calls
        // TakeReport afterwards.
        Call("vertex_format_begin");
        for (const char* add : adds) Call(add);
        RValue id = Call("vertex_format_end");
        EXPECT_EQ(id.Kind(), kKindNumber);
        return int32_t(id.real);
    }

    // The text of the report since the last call ("" when none); then forgets it.
    static std::string TakeReport() {
        // The text is copied before the reset, so the returned string does not depend on the error
        // state.
        std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
        Error_ResetState();
        return text;
    }
};

TEST_F(VertexFormatTest, ElementsArePackedAndDeclaredInOrder) {
    const int32_t id = Build({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    const VertexFormat* f = VertexFormat_Get(id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elementCount, 3);
    // Offsets are running sums: 12 bytes of position and 4 of colour put the coordinate at 16, and
    // its 8 bytes end the vertex at 24.
    EXPECT_EQ(f->elements[0].offset, 0);
    EXPECT_EQ(f->elements[1].offset, 12);
    EXPECT_EQ(f->elements[2].offset, 16);
    EXPECT_EQ(f->elements[2].bit, 4u);
    EXPECT_EQ(f->stride, 24);
    // Every element has a bit by its place in the format, so three elements give 1 + 2 + 4 = 7.
    // The usage bits go by usage number instead.
    EXPECT_EQ(f->elementBits, 7u);
    EXPECT_EQ(f->usageBits, (1u << 1) | (1u << 2) | (1u << 4));
    // A format id is accepted where a fixed layout value is.
    EXPECT_EQ(GR_GetVertexStride(uint32_t(id)), 24u);
    // offset:type:usage:index in device numbers: float3 position, colour colour, float2 texture coordinate.
    EXPECT_EQ(CallsStartingWith("CreateVertexDeclaration"),
              std::vector<std::string>{"CreateVertexDeclaration 0:2:0:0 12:4:10:0 16:1:5:0 -> " + Handle(f->declaration)});

    // A second element of one usage is that usage's index 1; other usages keep counting from 0.
    Calls().clear();
    // Both spellings, textcoord and texcoord, add the same element, so the second one must get
    // index 1 even with a normal in between.
    Build({"vertex_format_add_textcoord", "vertex_format_add_normal", "vertex_format_add_texcoord",
           "vertex_format_add_color"});
    ASSERT_EQ(CallsStartingWith("CreateVertexDeclaration").size(), 1u);
    // Only the start of the line is compared, which leaves out the handle at its end.
    EXPECT_EQ(CallsStartingWith("CreateVertexDeclaration")[0].rfind("CreateVertexDeclaration 0:1:5:0 8:2:3:0 20:1:5:1 28:4:10:0 ", 0), 0u);
}

TEST_F(VertexFormatTest, CustomElementsMapEveryTypeAndUsage) {
    // Types 1..6 are 4, 8, 12, 16, 4, 4 bytes and the device's types 0..5; usages 1..14 map to the
    // device usages below, in the order scripts number them.
    Call("vertex_format_begin");
    // The type runs through 1 to 6 again and again while the usage counts up, so usage 7 has type
    // 1 and usage 14 has type 2.
    for (int usage = 1; usage <= 14; ++usage) Call("vertex_format_add_custom", {Real((usage - 1) % 6 + 1), Real(usage)});
    const int32_t id = int32_t(Call("vertex_format_end").real);
    // An empty report shows that none of the fourteen pairs was refused.
    EXPECT_EQ(TakeReport(), "");
    const VertexFormat* f = VertexFormat_Get(id);
    ASSERT_NE(f, nullptr);
    // One round of the six types is 48 bytes; two rounds and types 1 and 2 make 96 + 4 + 8 = 108.
    EXPECT_EQ(f->stride, 108);
    EXPECT_EQ(CallsStartingWith("CreateVertexDeclaration")[0],
              "CreateVertexDeclaration 0:0:0:0 4:1:10:0 12:2:3:0 24:3:5:0 40:4:1:0 44:5:2:0 48:0:4:0 52:1:6:0 "
              "60:2:7:0 72:3:8:0 88:4:9:0 92:5:11:0 96:0:12:0 100:1:13:0 -> " + Handle(f->declaration));
}

TEST_F(VertexFormatTest, IdsCountUpAndAreNeverReused) {
    const int32_t first = Build({"vertex_format_add_position"});
    const int32_t second = Build({"vertex_format_add_position"});  // identical, still a new format
    // With the sequence at 0 the first id is 0x1000000, and each later format adds one.
    EXPECT_EQ(first, 16777216);
    EXPECT_EQ(second, 16777217);
    // The handle is copied, because the format it belongs to is gone after the delete. Looking the
    // format up just before also means the delete must clear the cached result, or the next lookup
    // would still find it.
    const GpuDeclaration declaration = VertexFormat_Get(first)->declaration;  // now the cached one

    Calls().clear();
    Call("vertex_format_delete", {Real(first)});
    EXPECT_EQ(VertexFormat_Get(first), nullptr);
    EXPECT_EQ(CallsStartingWith("ReleaseVertexDeclaration"),
              std::vector<std::string>{"ReleaseVertexDeclaration " + Handle(declaration)});
    EXPECT_NE(VertexFormat_Get(second), nullptr);
    // The freed id 16777216 is not given out again; the count goes on from the second format.
    EXPECT_EQ(Build({"vertex_format_add_position"}), 16777218);

    // Unknown ids, including one deleted already, do nothing and report nothing.
    Calls().clear();
    // The four are an id deleted already, one never given out, one below the id range and a
    // negative one.
    for (double unknown : {double(first), 16777299.0, 5.0, -1.0}) Call("vertex_format_delete", {Real(unknown)});
    EXPECT_TRUE(CallsStartingWith("ReleaseVertexDeclaration").empty());
    EXPECT_EQ(TakeReport(), "");
    EXPECT_NE(VertexFormat_Get(second), nullptr);
}

TEST_F(VertexFormatTest, ThirtyTwoElementsFitAndTheNextIsRefused) {
    Call("vertex_format_begin");
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_normal");
    EXPECT_EQ(TakeReport(), "");
    Call("vertex_format_add_normal");
    EXPECT_NE(TakeReport().find("\nvertex_format_add_normal(): Too many elements"), std::string::npos);
    // The type and usage are valid here, so the limit is the only reason for a refusal.
    Call("vertex_format_add_custom", {Real(1), Real(1)});
    EXPECT_NE(TakeReport().find("\nvertex_format_add_custom(): Too many elements"), std::string::npos);
    const VertexFormat* f = VertexFormat_Get(int32_t(Call("vertex_format_end").real));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 32);
    // The two refused adds left no trace: 32 normals of 12 bytes are 384.
    EXPECT_EQ(f->stride, 32 * 12);
    EXPECT_EQ(f->elementBits, 0xFFFFFFFFu);
    // The 32 elements use up all bits of the mask, and the last takes the top one.
    EXPECT_EQ(f->elements[31].bit, 0x80000000u);
    EXPECT_TRUE(f->declaration);  // 31 normals: usage indices up to 31
}

TEST_F(VertexFormatTest, EmptyFormatHasNoStrideAndGetsNoBatchRoom) {
    const int32_t id = Build({});
    const VertexFormat* f = VertexFormat_Get(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 0);
    EXPECT_EQ(f->stride, 0);
    // Without a stride no room can be measured, so the batcher answers null rather than an empty
    // block.
    EXPECT_EQ(GR_Batch_AllocVertices(4, nullptr, id, 3), nullptr);
}

TEST_F(VertexFormatTest, RefusalsReportTheirMessageAndChangeNothing) {
    struct Case {
        bool building;  // a format is under construction when the call is made
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // The spellings color and texcoord are reported under colour and textcoord, which is why each
    // row has the name called and the message separately.
    const Case kCases[] = {
        {false, "vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count"},
        {true, "vertex_format_begin", {}, "vertex_format_begin(): Can't start a new format, still creating another one."},
        {false, "vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {false, "vertex_format_add_position_3d", {}, "vertex_format_add_position_3d(): haven't started a new format."},
        {false, "vertex_format_add_colour", {}, "vertex_format_add_colour(): haven't started a new format."},
        {false, "vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
        {false, "vertex_format_add_normal", {}, "vertex_format_add_normal(): haven't started a new format."},
        {false, "vertex_format_add_textcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
        {false, "vertex_format_add_texcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
        {false, "vertex_format_add_custom", {1, 1}, "vertex_format_add_custom(): haven't started a new format."},
        {true, "vertex_format_add_custom", {0, 1}, "vertex_format_add_custom(): illegal types"},
        {true, "vertex_format_add_custom", {7, 1}, "vertex_format_add_custom(): illegal types"},
        {true, "vertex_format_add_custom", {1, 0}, "vertex_format_add_custom(): illegal usage"},
        {true, "vertex_format_add_custom", {1, 15}, "vertex_format_add_custom(): illegal usage"},
        {false, "vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        // Also drops a format left under construction by the row before, which would otherwise
        // make a row that expects none fail.
        VertexFormat_ReleaseAll();
        if (c.building) {
            ASSERT_TRUE(VertexFormat_Begin());
            // One element is put in, so that a refused call which adds or clears elements changes
            // the count.
            ASSERT_EQ(VertexFormat_AddToBuilder(kVertexElementFloat2, kVertexUsagePosition), VertexFormatAdd::Added);
        }
        // The state is noted after the set-up and before the call, so any difference later comes
        // from the refused call.
        VertexFormat* building = VertexFormats.building;
        const int32_t sequence = VertexFormats.sequence;
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Real(a));
        Call(c.name, args);
        const std::string report = TakeReport();
        // The newlines on both sides make sure that the message is a whole line of the report.
        EXPECT_NE(report.find("\n" + std::string(c.message) + "\n"), std::string::npos) << report;
        EXPECT_EQ(VertexFormats.building, building);
        if (building) {
            EXPECT_EQ(building->elementCount, 1);
        }
        // A refused call must not use up an id.
        EXPECT_EQ(VertexFormats.sequence, sequence);
        EXPECT_EQ(VertexFormats.formats.count, 0);
    }
}

TEST_F(VertexFormatTest, ByteSwapReversesEachUnitAndWrapsPastTheEnd) {
    // float3, colour, float2: six 4-byte units over a 24-byte vertex.
    const VertexFormat* f = VertexFormat_Get(
        Build({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"}));
    ASSERT_NE(f, nullptr);
    struct Case {
        int32_t start, count, size;
        bool wrap;
        std::vector<int> unitStarts;  // bytes whose 4-byte group is reversed
    };
    // The first row asks for 5 x 24 = 120 bytes and has 48. In the second, 40 + 24 = 64 runs past
    // the end. In the fifth, 4 + 24 = 28 still fits into 30. A size of zero or less, or a negative
    // start, changes nothing.
    const Case kCases[] = {
        {0, 5, 48, false, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44}},  // cut to two vertices
        {40, 1, 48, false, {}},                                              // no whole vertex after 40
        {40, 1, 48, true, {40, 44, 0, 4, 8, 12}},                            // runs on at byte 0
        {88, 1, 48, true, {40, 44, 0, 4, 8, 12}},                            // start taken modulo the size
        {4, 1, 30, false, {4, 8, 12, 16, 20, 24}},
        {0, 1, -8, true, {}},
        {0, 1, 0, true, {}},
        {-4, 1, 48, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " size " << c.size << " wrap " << c.wrap);
        // The memory is 48 bytes in every row, even where the size passed is smaller, so writes
        // beyond that size would show.
        std::vector<uint8_t> data(48), expected(48);
        // Each byte holds its own position, so the group at 4 must read 7, 6, 5, 4 after the swap.
        for (int i = 0; i < 48; ++i) data[i] = expected[i] = uint8_t(i);
        for (int s : c.unitStarts)
            for (int i = 0; i < 4; ++i) expected[s + i] = uint8_t(s + 3 - i);
        // The call takes the count before the start, the other way round from the rows above.
        f->SwapByteOrder(data.data(), c.count, c.start, c.size, c.wrap);
        EXPECT_EQ(data, expected);
    }
    // Null data must simply return; there is nothing to compare.
    f->SwapByteOrder(nullptr, 1, 0, 48, true);
}

TEST_F(VertexFormatTest, BatchAndFrozenBufferDrawWithTheFormatsDeclarationAndStride) {
    const int32_t id = Build({"vertex_format_add_position_3d", "vertex_format_add_colour"});
    // The log line is built while the format exists and is used for both the batch and the frozen
    // buffer.
    const std::string declaration = "SetVertexDeclaration " + Handle(VertexFormat_Get(id)->declaration);
    Calls().clear();
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, id, 3), nullptr);
    ASSERT_NE(GR_Batch_AllocVertices(4, nullptr, id, 3), nullptr);  // same key: one draw
    GraphicsFlush();
    EXPECT_EQ(CallsStartingWith("SetVertexDeclaration"), std::vector<std::string>{declaration});
    ASSERT_EQ(CallsStartingWith("SetStreamSource").size(), 1u);
    // The stride is 12 bytes of position and 4 of colour.
    EXPECT_TRUE(CallsStartingWith("SetStreamSource")[0].ends_with(" 16"));
    // Six vertices from the two requests make two triangles.
    EXPECT_EQ(CallsStartingWith("DrawPrimitive "), std::vector<std::string>{"DrawPrimitive 4 0 2"});
    // A format is bound by its declaration, so the fixed layout call must stay away.
    EXPECT_TRUE(CallsStartingWith("SetFVF").empty());

    // A frozen buffer carries the format id; once the format is gone it is not drawn at all.
    BatchVertexBuffer frozen;
    frozen.Create(uint32_t(id), 3, 0);
    // The stride was looked up from the format id when the buffer was created.
    EXPECT_EQ(frozen.stride, 16u);
    Calls().clear();
    EXPECT_TRUE(GR_Batch_DrawVertexBuffer(4, 3, nullptr, &frozen));
    EXPECT_EQ(CallsStartingWith("SetVertexDeclaration"), std::vector<std::string>{declaration});
    // The buffer still holds the id, but the lookup now fails, so the draw returns false without
    // reaching the device.
    VertexFormat_Delete(id);
    Calls().clear();
    EXPECT_FALSE(GR_Batch_DrawVertexBuffer(4, 3, nullptr, &frozen));
    EXPECT_TRUE(CallsStartingWith("DrawPrimitive").empty());
    frozen.Release();
}

}  // namespace

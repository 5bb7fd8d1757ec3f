// tests/resources/bytecode_linkup_test.cpp: the CODE, VARI and FUNC readers: chains written in place, older opcodes renumbered, bad chains and names refused.
#include <gtest/gtest.h>

#include "core/pending_room.h"
#include "core/variable_names.h"
#include "resources/chunk_readers.h"
#include "tests/vm/vm_fixture.h"

namespace {

// Assembles short pieces of bytecode, packs them into a container and checks how loading rewrites
// the instruction words in place. A test takes offsets from the layout at build time and still
// uses them after Reload, because loading changes words without moving them. Refusal tests start
// from a sound container and overwrite one field. Reload also prepares the scripts, while tests
// that expect a refusal call Load directly.
class Linkup : public vm_test::VMGame {
protected:
    // Container offset of a code's first instruction.
    uint32_t CodeStart(const FormLayout& layout, size_t code) const {
        const FormChunkSpan* span = FormLayout_Find(layout, "CODE");
        const uint32_t entry = Form_Read32(bytes, span->dataOffset + 4 + 4 * uint32_t(code));
        // Before format 15 the instructions follow directly behind an 8-byte entry header.
        if (game.header.formatVersion < 15) return entry + 8;
        // Later entries store a signed distance counted from the field itself. With an entry at
        // 200 and a stored -100, the code starts at 212 - 100 = 112.
        return uint32_t(int64_t(entry + 12) + int32_t(Form_Read32(bytes, entry + 12)));
    }
    bool Reload() {
        Script_ClearTable();
        if (!Load(bytes)) return false;
        return Script_Prepare();
    }
};

TEST_F(Linkup, AShortVariChunkIsIgnored) {
    const uint8_t chunk[28] = {};
    EXPECT_FALSE(VARI_Load(chunk, sizeof chunk, chunk));
}

TEST_F(Linkup, AChainOfThreeWritesThreeOperands) {
    // The use of y between the uses of x shows that each chain steps over the operands of the
    // other.
    Assemble({{"main", "push.v global.x\npush.v global.y\npush.v global.x\npopz.v\npush.v global.x\n"}});
    FormLayout layout;
    bytes = game.Build(&layout);
    const uint32_t start = CodeStart(layout, 0);
    ASSERT_TRUE(Reload());
    // A global's operand is its index plus 100000, held in the low 28 bits; the mask below removes
    // the four flag bits above them.
    const uint32_t x = uint32_t(Variable_FindGlobalName("x") + 100000);
    const uint32_t y = uint32_t(Variable_FindGlobalName("y") + 100000);
    // Instructions of 8 bytes at 0, 8, 16; popz at 24; the last push at 28.
    for (uint32_t at : {0u, 16u, 28u}) EXPECT_EQ(Form_Read32(bytes, start + at + 4) & 0x0FFFFFFF, x) << at;
    EXPECT_EQ(Form_Read32(bytes, start + 8 + 4) & 0x0FFFFFFF, y);
    EXPECT_EQ(Form_Read32(bytes, start + 4) >> 28, 0xAu) << "scalar and scope-in-field bits kept";
}

TEST_F(Linkup, OlderComparisonsAreRenumbered) {
    game.header.formatVersion = 14;
    Assemble({{"main", "pushi 1\npushi 2\nset.i.i eq\npopz.i\n"}});
    FormLayout layout;
    bytes = game.Build(&layout);
    // The two pushi instructions take 4 bytes each, so the comparison is the third word.
    const uint32_t set = CodeStart(layout, 0) + 8;
    EXPECT_EQ(bytes[set + 3], 0x13);
    ASSERT_TRUE(Reload());
    // The opcode byte changes from 0x13 to 0x15, and the kind of comparison stands in byte 1 as 3.
    EXPECT_EQ(bytes[set + 3], 0x15);
    EXPECT_EQ(bytes[set + 1], 3);
}

TEST_F(Linkup, ChainsThatLeaveTheCodeRefuseTheLoad) {
    struct Case {
        const char* chunk;
        uint32_t field;  // offset inside the first entry
        uint32_t value;
    };
    const Case cases[] = {
        {"VARI", 12 + 16, 8},           // first reference in the header
        {"VARI", 12 + 12, 1000000},     // a count the block cannot hold
        {"VARI", 12 + 8, 0x0FFFFFFF - 100000},  // an index far past the table: every holder's size
        {"FUNC", 4 + 8, 0xFFFFFFF0u},   // first reference past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chunk) + " " + std::to_string(c.field));
        // A fresh writer keeps code and names of the previous case out of this container.
        game = FormWriter();
        Assemble({{"main", "push.v global.x\ncall.i show_debug_message 1\npopz.v\n"}});
        FormLayout layout;
        bytes = game.Build(&layout);
        const FormChunkSpan* span = FormLayout_Find(layout, c.chunk);
        Form_Write32(bytes, span->dataOffset + c.field, c.value);
        const std::vector<uint8_t> before = bytes;
        EXPECT_FALSE(Load(bytes));
        // A refused VARI chunk is read before anything else writes into the code.
        if (std::string(c.chunk) != "VARI") continue;
        const FormChunkSpan* code = FormLayout_Find(layout, "CODE");
        // Only the CODE chunk is compared, against the copy taken just before the load.
        EXPECT_TRUE(std::equal(bytes.begin() + code->dataOffset, bytes.begin() + code->dataOffset + code->size,
                               before.begin() + code->dataOffset))
            << "nothing written";
    }
}

TEST_F(Linkup, BytecodeOutsideTheCodeChunkRefusesTheLoad) {
    Assemble({{"main", "pushi 1\npopz.i\n"}});
    FormLayout layout;
    bytes = game.Build(&layout);
    const FormChunkSpan* span = FormLayout_Find(layout, "CODE");
    const uint32_t entry = Form_Read32(bytes, span->dataOffset + 4);
    // This field is the signed distance to the code; as a large positive number it points far past
    // the container.
    Form_Write32(bytes, entry + 12, 0x7FFFFFF0u);
    EXPECT_FALSE(Load(bytes));
}

TEST_F(Linkup, AnUnknownFunctionStopsTheLoad) {
    Assemble({{"main", "call.i no_such_function 0\npopz.v\n"}});
    bytes = game.Build();
    // The result is not checked, because the failure shows in the error state and the pending
    // room.
    Load(bytes);
    // A missing error becomes an empty text, so the comparison fails with a message instead of
    // reading through a null pointer.
    const std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
    EXPECT_EQ(text, "Error on load\nUnable to find function no_such_function\n");
    EXPECT_NE(PendingRoom, kPendingNone) << "the game ends";
}

}  // namespace

// tests/world/vm_listing_test.cpp: the code listing's columns, suffixes and decoded operands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/vm_buffer.h"
#include "tests/world/vm_fixture.h"
#include "world/vm_listing.h"

namespace {

class VMListing : public vm_test::VMGame {
protected:
    // Each listed line with its "[address] " cut off.
    std::vector<std::string> List(const std::string& text) {
        // Starts from a fresh game, so that a call does not add to what an earlier one assembled.
        game = FormWriter();
        Assemble({{"main", text}});
        EXPECT_TRUE(LoadGame());
        CCode program(0, 0);
        TErrStreamConsole console;
        VM_ListCode("main", program.codeBuffer, &console);
        std::vector<std::string> lines;
        // Text() can be null, and a std::string must not be built from a null pointer.
        std::string all = console.Text() ? console.Text() : "";
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\n', at);
            const std::string line = all.substr(at, end - at);
            lines.push_back(line.substr(line.find("] ") + 2));
            at = end + 1;
        }
        return lines;
    }
};

TEST_F(VMListing, ListsEveryInstructionInItsColumns) {
    // The program mixes instruction sizes: popz, add, b and push.e take 4 bytes, push.s, call and
    // push.v take 8, and push.d takes 12.
    const std::vector<std::string> lines = List(R"(
        popz.v
        push.d 1.5
        push.s "hi"
        add.i.v
        call.i show_debug_message 1
    top:
        push.v self.x
        b top
        push.e -3
    )");
    // Bytes appear in memory order, low byte first, so the opcode comes last in a word. The branch
    // at 0x2c holds feff7f, the 23-bit value -2: two words back is 8 bytes, giving 0x24. In
    // push.e, fdff is the 16-bit -3.
    const std::vector<std::string> expected = {
        "00000000 : 0000059e                 popz.v    ",
        "00000004 : 000000c0000000000000f83f push.d    1.500000",
        "00000010 : 000006c0",  // the string entry's index differs with the table; checked below
        "00000018 : 0000520c                 add.i.v   ",
        "0000001c : 010002d9",
        "00000024 : ffff05c0",
        "0000002c : feff7fb6                 b         0x00000024",
        "00000030 : fdff0fc0                 push.e    -3",
    };
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[0], expected[0]);
    EXPECT_EQ(lines[1], expected[1]);
    // Nineteen characters cover the offset, the separator and the first word, stopping before the
    // operand that depends on the string table.
    EXPECT_EQ(lines[2].substr(0, 19), expected[2]);
    EXPECT_NE(lines[2].find("push.s    \"hi\""), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], expected[3]);
    EXPECT_NE(lines[4].find("call.i    show_debug_message"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("push.v    $x$"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6], expected[6]);
    EXPECT_EQ(lines[7], expected[7]);
}

// The codes match bytes in the listing above: 0c ends the add word and d9 the call word. A code
// without an entry yields "unknown" for an opcode but an empty suffix for a type.
TEST_F(VMListing, NamesAndSuffixes) {
    EXPECT_STREQ(VM_OpcodeName(0x0C), "add");
    EXPECT_STREQ(VM_OpcodeName(0xD9), "call");
    EXPECT_STREQ(VM_OpcodeName(0x01), "unknown");
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(12), "");
    EXPECT_STREQ(VM_TypeSuffix(15), ".e");
}

}  // namespace

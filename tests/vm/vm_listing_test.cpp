// tests/vm/vm_listing_test.cpp: the code listing's columns, suffixes and decoded operands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/vm_buffer.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_listing.h"

namespace {

// Assembles a short program, loads it as code 0 and captures its listing in a string console, so
// that the text can be compared line by line. The program is listed but not run, which is why it
// may end in a branch to itself. Opcode names and type suffixes are also looked up directly,
// without a game.
class VMListing : public vm_test::VMGame {
protected:
    // Each listed line with its "[address] " cut off.
    std::vector<std::string> List(const std::string& text) {
        game = FormWriter();
        Assemble({{"main", text}});
        EXPECT_TRUE(LoadGame());
        CCode program(0, 0);
        TErrStreamConsole console;
        VM_ListCode("main", program.codeBuffer, &console);
        std::vector<std::string> lines;
        std::string all = console.Text() ? console.Text() : "";
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\n', at);
            const std::string line = all.substr(at, end - at);
            lines.push_back(line.substr(line.find("] ") + 2));
            // Relies on a newline after every listed line, the last included, to move past the
            // end.
            at = end + 1;
        }
        return lines;
    }
};

// Raw bytes stand in memory order, low byte first: fdff0fc0 is the word 0xC00FFFFD, with opcode
// C0, type 0F (.e) and low half FFFD, which is -3. The closing branch targets its own address,
// 0x44, so its offset is 0.
TEST_F(VMListing, ListsEveryInstructionInItsColumns) {
    const std::vector<std::string> lines = List(R"(
        push.v self.x
        popz.v
        push.d 1.5
        popz.d
        push.s "hi"
        popz.s
        push.v self.x
        push.e -3
        add.i.v
        call.i show_debug_message 1
        popz.v
    top:
        b top
    )");
    // Operands that index the string, variable and function tables are checked by their text.
    const std::vector<std::string> expected = {
        "00000000 : ffff05c0",
        "00000008 : 0000059e                 popz.v    ",
        "0000000c : 000000c0000000000000f83f push.d    1.500000",
        "00000018 : 0000009e                 popz.d    ",
        "0000001c : 000006c0",
        "00000024 : 0000069e                 popz.s    ",
        "00000028 : ffff05c0",
        "00000030 : fdff0fc0                 push.e    -3",
        "00000034 : 0000520c                 add.i.v   ",
        "00000038 : 010002d9",
        "00000040 : 0000059e                 popz.v    ",
        "00000044 : 000000b6                 b         0x00000044",
    };
    // Must stop on a mismatch, because the loop below indexes expected by the position in lines.
    ASSERT_EQ(lines.size(), expected.size());
    // Compares only as much as expected holds: entries whose second word is a table index end
    // after the first word.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << i;
    EXPECT_NE(lines[0].find("push.v    $x$"), std::string::npos) << lines[0];
    EXPECT_NE(lines[4].find("push.s    \"hi\""), std::string::npos) << lines[4];
    EXPECT_NE(lines[9].find("call.i    show_debug_message"), std::string::npos) << lines[9];
}

TEST_F(VMListing, NamesAndSuffixes) {
    EXPECT_STREQ(VM_OpcodeName(0x0C), "add");
    EXPECT_STREQ(VM_OpcodeName(0xD9), "call");
    // An unknown opcode gets a placeholder word, while type 12 below gets an empty suffix.
    EXPECT_STREQ(VM_OpcodeName(0x01), "unknown");
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(12), "");
    EXPECT_STREQ(VM_TypeSuffix(15), ".e");
}

}  // namespace

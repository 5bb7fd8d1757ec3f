// tests/core/char_buffer_test.cpp: appends and growth of CharBuffer and TextBuffer.
#include "core/char_buffer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "core/text_buffer.h"

namespace {

TEST(TextGrowth, NewCapacityKeepsRoomForTheTerminator) {
    struct Case {
        int32_t capacity, length, need, grown;
    };
    const Case cases[] = {
        {0, 0, 1, 2},     // 3/2 of 1 is 1: raised to the byte and its NUL
        {0, 0, 2, 3},
        {0, 0, 10, 15},
        {10, 9, 1, 15},
        {10, 5, 20, 37},  // 3/2 of length + need beats 3/2 of the capacity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << "," << c.length << "," << c.need);
        EXPECT_EQ(TextGrowth_NewCapacity(c.capacity, c.length, c.need), c.grown);
    }
}

TEST(CharBuffer, AppendsTextsAndIntegers) {
    CharBuffer buffer;
    EXPECT_STREQ(buffer.Text(), "");
    buffer.Append("a");  // a one-byte first append must still fit its NUL
    buffer.Append(nullptr);
    buffer.AppendInt(-2147483647 - 1);
    buffer.Append(" ");
    buffer.AppendInt(42);
    EXPECT_STREQ(buffer.Text(), "a-2147483648 42");
    EXPECT_EQ(buffer.length, 15);
    EXPECT_GT(buffer.capacity, buffer.length);

    char* at = buffer.Reserve(3);
    EXPECT_EQ(at, buffer.text + buffer.length);
    std::memcpy(at, "xyz", 4);
    buffer.length += 3;
    EXPECT_STREQ(buffer.Text(), "a-2147483648 42xyz");

    const std::string longText(1000, 'q');
    buffer.Append(longText.c_str());
    EXPECT_EQ(std::string(buffer.Text()), "a-2147483648 42xyz" + longText);

    buffer.Clear();
    EXPECT_EQ(buffer.text, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    EXPECT_EQ(buffer.length, 0);
}

TEST(CharBuffer, AppendsTheTextOfValues) {
    RValue values[4];
    RValue_SetReal(&values[0], 3);
    RValue_SetReal(&values[1], 1.5);
    RValue_InitString(&values[2], "");  // an empty text appends nothing
    values[2].flags = 0;
    const std::string longText(600, 'L');  // longer than the 256-byte scratch block
    RValue_InitString(&values[3], longText.c_str());
    values[3].flags = 0;

    CharBuffer buffer;
    for (RValue& v : values) {
        buffer.AppendValue(&v);
        buffer.Append("|");
    }
    EXPECT_EQ(std::string(buffer.Text()), "3|1.50||" + longText + "|");
    for (RValue& v : values) RValue_FreeIfNeeded(&v);
}

TEST(TextBuffer, PrintfAppendsAndGrowsUntilTheOutputFits) {
    TextBuffer buffer;
    buffer.Printf("%d-%s", 7, "x");
    EXPECT_STREQ(buffer.Text(), "7-x");
    const std::string wide(5000, 'w');
    buffer.Printf("[%s]", wide.c_str());  // many times the format's length: several growth rounds
    EXPECT_EQ(std::string(buffer.Text()), "7-x[" + wide + "]");
    EXPECT_EQ(buffer.length, int32_t(4 + wide.size() + 1));
    buffer.Free();
    EXPECT_EQ(buffer.text, nullptr);
}

TEST(TextBuffer, PrintfThatCannotFormatAppendsNothing) {
    // In the C locale a wide character above 0x7F has no multibyte form: formatting fails at any size.
    std::setlocale(LC_ALL, "C");
    TextBuffer buffer;
    buffer.Printf("ok");
    buffer.Printf("%ls", L"\u00e9");
    EXPECT_STREQ(buffer.Text(), "ok");
}

}  // namespace

// tests/core/number_text_test.cpp: the layout of shortest round-trip number texts and the script number reading of texts.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/script_object_services.h"
#include "core/script_white_space.h"

namespace {

// Pins down both directions of number text: formatting doubles and reading script texts back, with
// the white space and digit rules the reader works by. Text runs the formatter on a local buffer
// and builds the result from the returned end pointer, so the tables can compare plain strings; a
// null end, meaning refusal, turns into "<null>". Its size argument only tells the formatter how
// much room it may use, which lets a test imitate a shorter buffer.
std::string Text(double d, int n = 0, size_t size = 256) {
    char buffer[256];
    char* end = Dtoa_FormatShortest(buffer, &d, n, size);
    return end ? std::string(buffer, end) : "<null>";
}

TEST(NumberText, LaysOutTheShortestDigits) {
    // Size alone does not choose the layout: 1e21 takes an exponent, yet the larger 1.23e22 is
    // written out in full. On the small side the change falls between 1e-6 and 1e-7.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},
        {1.23e22, "12300000000000000000000"},
        {1.5e21, "1500000000000000000000"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {0.000123, "0.000123"},
        {123.456, "123.456"},
        {1.5e30, "1.5e+30"},
        {-2.5, "-2.5"},
        {1230000, "1230000"},
        {-0.0, "-0"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {NAN, "NaN"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.text;
}

TEST(NumberText, FixedDigitCountsRoundAndShortBuffersRefuse) {
    EXPECT_EQ(Text(2.0 / 3.0, 3), "0.667");
    // Two significant digits keep 12, and zeros fill the remaining four places, so the magnitude
    // survives.
    EXPECT_EQ(Text(123456, 2), "120000");
    EXPECT_EQ(Text(0.1 + 0.2, 0, 10), "<null>");  // 17 digits do not fit
    EXPECT_EQ(Text(5, 0, 10), "5");
}

TEST(ScriptNumberText, ReadsTextsAsTheScriptsDo) {
    // The byte escapes are UTF-8 white space. Their literals are split before the digit because a
    // hex escape would otherwise swallow the 7 or 8.
    const struct {
        const char* text;
        double value;  // NaN: the text is no number
    } cases[] = {
        {"", 0},           {"   ", 0},          {" 12 ", 12},          {"12px", NAN},       {"0x1F", 31},
        {"0X1f", 31},      {"0x", NAN},         {"1x5", NAN},          {"+Infinity", INFINITY},
        {"-Infinity", -INFINITY},               {" Infinity\t", INFINITY},                  {"+5", 5},
        {"-0x10", NAN},    {".5", 0.5},         {"1e3", 1000},         {"1e", NAN},         {"inf", NAN},
        {"\xC2\xA0" "7\xE2\x80\xA8", 7},        {"\xE3\x80\x80" "8", 8},                    {"5 5", NAN},
    };
    for (const auto& c : cases) {
        const double got = JS_StringToNumber(c.text);
        // NaN is unequal even to itself, so those rows need their own check.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" gave " << got;
        } else {
            EXPECT_EQ(got, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ScriptNumberText, WhiteSpaceFollowsTheCategoriesAndRadixDigitsBothCases) {
    for (uint32_t c : {0x20u, 0x09u, 0x0Bu, 0xA0u, 0x2028u, 0x2029u, 0x3000u, 0x200Bu, 0xFEFFu, 0xE000u, 0x0903u})
        EXPECT_TRUE(JS_IsWhiteSpace(c)) << std::hex << c;
    // 0x110000 lies one past the last Unicode code point.
    for (uint32_t c : {0x41u, 0x30u, 0x85u, 0x4E00u, 0x110000u}) EXPECT_FALSE(JS_IsWhiteSpace(c)) << std::hex << c;
    EXPECT_EQ(JS_RadixDigitValue('z', 36), 35);
    EXPECT_EQ(JS_RadixDigitValue('Z', 36), 35);
    // A digit must be below its radix: z counts 35, which radix 36 takes and radix 35 does not.
    EXPECT_EQ(JS_RadixDigitValue('z', 35), -1);
    EXPECT_EQ(JS_RadixDigitValue('9', 10), 9);
    EXPECT_FALSE(JS_IsRadixDigit('2', 2));
}

// Many significant digits need more room than the shortest form: up to a double's exact expansion.
TEST(NumberText, ManyDigitsStayInsideTheBuffers) {
    char buffer[2048];
    for (int n : {40, 60, 767, 5000}) {
        SCOPED_TRACE(n);
        const double third = 1.0 / 3.0;
        char* end = Dtoa_FormatShortest(buffer, &third, n, sizeof buffer);
        if (size_t(n) + 10 > sizeof buffer) {
            EXPECT_EQ(end, nullptr);
            continue;
        }
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::string(buffer, 10), "0.33333333");
    }
    // The shortest text of this value is 5e-324; asking for many digits shows the stored value,
    // which begins 4.9406.
    const double tiny = 5e-324;
    char* end = Dtoa_FormatShortest(buffer, &tiny, 767, sizeof buffer);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::string(buffer, end).substr(0, 6), "4.9406");
}

}  // namespace

// core/script_white_space.h: white space and radix digits of script number texts.
#pragma once

#include <cstdint>

// U+0020, U+0009 .. U+000D, U+00A0, U+2028, and above U+00A0 the code points of the categories
// Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool JS_IsWhiteSpace(uint32_t c);
// The digit's value when it is one of the first `radix` of "0-9a-z" or "0-9A-Z", else -1.
int JS_RadixDigitValue(uint32_t c, int radix);
bool JS_IsRadixDigit(uint32_t c, int radix);
// The 16-bit code of the UTF-8 character at *cursor (one to three bytes); the cursor moves past it.
uint32_t JS_DecodeChar(const char** cursor);

// tests/fuzz/number_text_fuzz.cpp: number texts both ways against the C library: real(), the script objects' number reading and Date.parse read any bytes; numbers written as text read back as themselves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/number_text.h"
#include "core/rvalue.h"
#include "core/script_object_services.h"
#include "core/value_convert.h"
#include "scriptobjects/date_objects.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// A plain decimal number built from the bytes: sign, digits, a point, an exponent.
std::string Decimal(const uint8_t* data, size_t size) {
    std::string s;
    if (size > 0 && (data[0] & 1)) s += '-';
    size_t i = 1;
    for (; i < size && i < 30 && data[i] != 0xFF; ++i) s += char('0' + data[i] % 10);
    if (s.empty() || s == "-") s += '0';
    if (i < size && (data[i] & 2)) {
        s += '.';
        for (size_t k = 0; k < 3 && i + 1 + k < size; ++k) s += char('0' + data[i + 1 + k] % 10);
        if (s.back() == '.') s += '0';
    }
    if (i + 4 < size && (data[i + 4] & 4)) s += "e" + std::to_string(int(int8_t(data[i + 4])) * 3);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Any bytes as a text: every reading returns.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text(raw.c_str());
    (void)Text_ToReal(text.c_str());
    (void)JS_StringToNumber(text.c_str());
    const double when = Date_Parse(text.c_str());
    Check(std::isnan(when) || std::fabs(when) <= 8.64e15);

    // A decimal text reads as the C library reads it.
    const std::string decimal = Decimal(data, size);
    const double expected = std::strtod(decimal.c_str(), nullptr);
    Check(Same(Text_ToReal(decimal.c_str()), expected));
    Check(Same(JS_StringToNumber(decimal.c_str()), expected));
    RValue value;
    RValue_InitString(&value, decimal.c_str());
    Check(Same(RValue_ToReal(&value), expected));
    RValue_FreeIfNeeded(&value);

    // The bytes as a double: its shortest text and its 17 digits read back as itself, as "%.17g" does.
    if (size >= 8) {
        double d;
        std::memcpy(&d, data + size - 8, 8);
        char buffer[1100];
        for (int n : {0, 17, 40}) {
            char* end = Dtoa_FormatShortest(buffer, &d, n, sizeof buffer);
            Check(end != nullptr);
            if (!std::isfinite(d)) continue;
            Check(Same(std::strtod(buffer, nullptr), d));
        }
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.17g", d);
        if (std::isfinite(d)) Check(Same(std::strtod(printed, nullptr), d));
    }
    return 0;
}

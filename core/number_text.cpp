// core/number_text.cpp: the layout of a number's shortest round-trip digits.
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

char* Put(char* at, const char* text) {
    const size_t n = std::strlen(text);
    std::memcpy(at, text, n + 1);
    return at + n;
}

}  // namespace

char* Dtoa_FormatShortest(char* buffer, const double* dp, int n, size_t size) {
    if (n < 0) n = 0;
    if (size < size_t(n) + 10) return nullptr;
    const double d = *dp;
    if (std::isnan(d)) return Put(buffer, "NaN");
    if (std::isinf(d)) {
        if (size <= 9) return nullptr;
        return Put(buffer, d < 0 ? "-Infinity" : "Infinity");
    }
    if (d == 0) return Put(buffer, std::signbit(d) ? "-0" : "0");

    // The correctly rounded digits in exponent form, d.ddde[+-]x, give the digits and the exponent.
    // A double's exact decimal expansion has at most 767 significant digits: more are zeros.
    constexpr int kMaxDigits = 767;
    if (n > kMaxDigits) n = kMaxDigits;
    char sci[kMaxDigits + 16];
    const std::to_chars_result r = n == 0 ? std::to_chars(sci, sci + sizeof sci - 1, std::fabs(d), std::chars_format::scientific)
                                          : std::to_chars(sci, sci + sizeof sci - 1, std::fabs(d), std::chars_format::scientific, n - 1);
    if (r.ec != std::errc()) return nullptr;
    *r.ptr = '\0';
    char digits[kMaxDigits + 1];
    int k = 0;
    const char* p = sci;
    for (; *p && *p != 'e'; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    // Trailing zeros are not significant digits (mode 2 pads to n).
    while (k > 1 && digits[k - 1] == '0') --k;
    const int point = std::atoi(p + 1) + 1;  // the decimal point's place after the first digit

    if (size < size_t(k) + 6) return nullptr;
    char* out = buffer;
    char* const limit = buffer + size - 1;
    auto emit = [&](char c) {
        if (out >= limit) return false;
        *out++ = c;
        return true;
    };
    bool fits = d > 0 || emit('-');
    if (point < -5 || point > k + 20) {
        fits = fits && emit(digits[0]);
        if (k > 1) {
            fits = fits && emit('.');
            for (int i = 1; i < k; ++i) fits = fits && emit(digits[i]);
        }
        fits = fits && emit('e') && emit(point - 1 < 0 ? '-' : '+');
        char exponent[8];
        const std::to_chars_result e = std::to_chars(exponent, exponent + sizeof exponent, std::abs(point - 1));
        for (const char* c = exponent; c < e.ptr; ++c) fits = fits && emit(*c);
    } else if (point > 0) {
        for (int i = 0; i < k || i < point; ++i) {
            if (i == point) fits = fits && emit('.');
            fits = fits && emit(i < k ? digits[i] : '0');
        }
    } else {
        fits = fits && emit('0') && emit('.');
        for (int i = 0; i < -point; ++i) fits = fits && emit('0');
        for (int i = 0; i < k; ++i) fits = fits && emit(digits[i]);
    }
    if (!fits) return nullptr;
    *out = '\0';
    return out;
}

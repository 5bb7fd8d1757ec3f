// core/number_text.h: numbers as the shortest text that reads back as the same double.
#pragma once

#include <cstddef>

// Writes d as text into buffer: n = 0 the shortest round-trip digits, n > 0 n significant digits
// (a negative n counts as 0). Plain decimal notation while the decimal point lies from 5 places
// before the first digit to 20 places past the last, else the exponent form ("1e-7", "1.5e+30").
// Returns the terminating NUL written, or null when the text does not fit in size bytes.
char* Dtoa_FormatShortest(char* buffer, const double* d, int n, size_t size);

// library/csv.h: the CSV reader behind load_csv: lines, comma-separated fields with double-quote quoting, a grid of strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The lines of a text (without their line ends). A last line without a line end is kept: dropping it
// would lose data.
std::vector<std::string> Text_SplitLines(const char* text, size_t length);
// 1 + the commas outside quotes.
int32_t CSV_CountFields(const std::string& line);
// The fields of one line, quotes removed.
std::vector<std::string> CSV_SplitFields(const std::string& line);
// A new ds_grid, as wide as the first line's fields and as high as the lines, of string cells; -1
// for an empty text.
int32_t CSV_GridFromText(const char* text, size_t length);
// The file from the save area, else the bundle, as a grid; -1 when it is in neither or empty.
int32_t CSV_Load(const char* name);

// library/ds/ds_text.h: the data-structure text format: a little-endian byte record as upper-case hexadecimal text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/rvalue.h"

// Header numbers: hundreds digit the structure, last digit the generation (2 written, 1 also read).
constexpr int32_t kDsTextStack = 100, kDsTextQueue = 200, kDsTextList = 300, kDsTextMap = 400,
                  kDsTextPriority = 500, kDsTextGrid = 600;

// Value record generations: 0 current, 1 the read built-ins' legacy layout, 2 the x01 headers.
enum DsValueGeneration : int32_t { kDsValueCurrent = 0, kDsValueLegacy = 1, kDsValueOlder = 2 };

class DsTextWriter {
public:
    void Int32(int32_t v);
    void Int64(int64_t v);
    void Double(double v);
    void Bytes(const void* data, size_t n);
    // One value record; a kind without a payload in the format writes its kind word alone and says so.
    void Value(const RValue& value);
    // Upper-case hexadecimal digits, two per byte.
    std::string Hex() const;

private:
    void Array(const SharedArray* array, int depth);
    void Record(const RValue& value, int depth);
    std::vector<uint8_t> bytes;
    std::vector<const SharedArray*> path;  // arrays being written, to cut cycles
};

// Reads past the end give 0. Counts are checked against the bytes left: every record item that a
// count multiplies takes at least 4 bytes, so a count above (bytes left) / 4 cannot be genuine.
class DsTextReader {
public:
    // Digits 0-9, A-F, a-f; decoding stops at the first other character or an odd last digit.
    explicit DsTextReader(const char* text);
    int32_t Int32();
    int64_t Int64();
    double Double();
    // A count read from the record, negative as 0 and cut to what the rest can hold.
    int32_t Count();
    size_t Left() const { return pos < bytes.size() ? bytes.size() - pos : 0; }
    // Releases the value and reads one record into it.
    void Value(RValue* value, int32_t generation);
    // The generation of a structure's records: legacy flag, else 2 for an x01 header, else 0.
    static int32_t GenerationFor(int32_t header, bool legacy) {
        return legacy ? kDsValueLegacy : (header % 10 == 1 ? kDsValueOlder : kDsValueCurrent);
    }

private:
    void Record(RValue* value, int32_t generation, int depth);
    void Text(RValue* value, bool emptyIsText);
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

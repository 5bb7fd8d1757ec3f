// tools/packer/string_pool.h: every text of a container stored once, and the words that refer to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Each text is stored as {u32 byte length; bytes; NUL}, padded to 4 bytes. Text fields point at the
// bytes; string-table entries point at the length word.
enum class StringRef : uint8_t { Text, LengthWord };

class CStringPool {
public:
    // The word at `at` (counted from the container's first byte) will receive the text's offset.
    void Refer(uint32_t at, std::string_view text, StringRef kind);
    // Appends every text referred to so far to `bytes`; later references are a caller bug.
    void LayOut(std::vector<uint8_t>& bytes);
    bool IsLaidOut() const { return laidOut_; }
    // Fills every referring word. Needs LayOut first whenever anything was referred to.
    void PatchReferences(std::vector<uint8_t>& bytes) const;

private:
    struct Reference {
        uint32_t at;
        uint32_t id;
        StringRef kind;
    };
    std::vector<std::string> texts_;  // in order of first reference: the order they are laid out
    std::unordered_map<std::string, uint32_t> ids_;
    std::vector<uint32_t> lengthWordOffsets_;
    std::vector<Reference> references_;
    bool laidOut_ = false;
};

// tools/packer/string_pool.cpp: lays out the texts of a container once and patches the words that refer to them.
#include "tools/packer/string_pool.h"

#include <cassert>

#include "tools/packer/formwriter.h"

// Gathers texts and the words that refer to them, writes each distinct text once, then fills in
// those words. Equal texts share one id, which indexes both texts_ and lengthWordOffsets_. Offsets
// exist only after LayOut, so the calls run Refer, LayOut, PatchReferences.
void CStringPool::Refer(uint32_t at, std::string_view text, StringRef kind) {
    assert(!laidOut_ && "a text referred to after the pool was laid out has no place");
    auto [it, added] = ids_.try_emplace(std::string(text), uint32_t(texts_.size()));
    if (added) texts_.emplace_back(text);
    references_.push_back({at, it->second, kind});
}

void CStringPool::LayOut(std::vector<uint8_t>& bytes) {
    assert(!laidOut_);
    lengthWordOffsets_.clear();
    for (const std::string& text : texts_) {
        lengthWordOffsets_.push_back(uint32_t(bytes.size()));
        const uint32_t length = uint32_t(text.size());
        // Lowest byte first: a length of 258 is stored as 2, 1, 0, 0.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(length >> shift));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    laidOut_ = true;
}

void CStringPool::PatchReferences(std::vector<uint8_t>& bytes) const {
    assert((laidOut_ || references_.empty()) && "texts were referred to but the pool was never laid out");
    for (const Reference& ref : references_) {
        const uint32_t lengthWord = lengthWordOffsets_[ref.id];
        // For a text laid out at 100, a LengthWord reference receives 100 and a Text reference
        // 104.
        Form_Write32(bytes, ref.at, ref.kind == StringRef::LengthWord ? lengthWord : lengthWord + 4);
    }
}

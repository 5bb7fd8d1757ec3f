// tools/packer/form_buffer.cpp: byte writing, chunk framing and the final patching of a container.
#include "tools/packer/form_buffer.h"

#include <cassert>
#include <cstring>
#include <limits>

// Builds a container in memory as one growing byte vector, with sizes and references filled in
// after the fact. A caller opens the form, then opens, fills and closes chunks one at a time, and
// calls Finish last. Texts and places are written as zero words whose positions are recorded, so a
// chunk may refer to something that a later chunk writes.
void CFormBuffer::BeginForm() {
    assert(bytes_.empty());
    PutBytes("FORM", 4);
    Put32(0);  // the size of the rest, known at Finish
}

void CFormBuffer::BeginChunk(std::string_view tag) {
    assert(!inChunk_ && tag.size() == 4);
    PutBytes(tag.data(), 4);
    chunkSizeWord_ = Here();
    Put32(0);
    // The data offset is read after the size word, so it points at the first byte of the chunk's
    // content.
    chunks_.push_back({std::string(tag), Here(), 0});
    inChunk_ = true;
}

void CFormBuffer::EndChunk() {
    assert(inChunk_);
    // Padding comes before the size is taken and is therefore counted in it: 10 bytes of data give
    // a chunk size of 12.
    Align4();
    chunks_.back().size = Here() - chunks_.back().dataOffset;
    Patch32(chunkSizeWord_, chunks_.back().size);
    inChunk_ = false;
}

std::vector<uint8_t> CFormBuffer::Finish(FormLayout* layout) {
    assert(!inChunk_ && bytes_.size() >= 8);
    // Offsets and sizes are 32-bit, so a larger container yields an empty result.
    if (bytes_.size() > std::numeric_limits<uint32_t>::max()) return {};
    // The size leaves out the tag and the size word itself: a container of 100 bytes stores 92.
    Patch32(4, Here() - 8);
    strings_.PatchReferences(bytes_);
    for (const auto& [at, place] : placeRefs_) {
        auto found = places_.find(place);
        assert(found != places_.end() && "a place was referred to but never written");
        if (found != places_.end()) Patch32(at, found->second);
    }
    if (layout != nullptr) layout->chunks = chunks_;
    // Hands the bytes over, so the buffer is not meant for further writing.
    return std::move(bytes_);
}

void CFormBuffer::Put16(uint16_t value) {
    Put8(uint8_t(value));
    Put8(uint8_t(value >> 8));
}

void CFormBuffer::Put32(uint32_t value) {
    // Low byte first, whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
    for (int shift = 0; shift < 32; shift += 8) Put8(uint8_t(value >> shift));
}

void CFormBuffer::PutF32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(bits);
}

void CFormBuffer::Put64(uint64_t value) {
    Put32(uint32_t(value));
    Put32(uint32_t(value >> 32));
}

void CFormBuffer::PutBytes(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + size);
}

void CFormBuffer::PutZeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }

// The outer remainder turns a padding of 4 into 0: size 10 gets 2 bytes, size 12 gets none.
void CFormBuffer::Align4() { PutZeros((4 - bytes_.size() % 4) % 4); }

void CFormBuffer::Patch8(uint32_t at, uint8_t value) { Form_Write8(bytes_, at, value); }

void CFormBuffer::Patch32(uint32_t at, uint32_t value) { Form_Write32(bytes_, at, value); }

void CFormBuffer::Patch64(uint32_t at, uint64_t value) {
    Patch32(at, uint32_t(value));
    Patch32(at + 4, uint32_t(value >> 32));
}

void CFormBuffer::PutText(std::string_view text) {
    // The reference is recorded before the placeholder is appended, while Here() is still that
    // word's position.
    PatchText(Here(), text);
    Put32(0);
}

void CFormBuffer::PatchText(uint32_t at, std::string_view text) { strings_.Refer(at, text, StringRef::Text); }

void CFormBuffer::PutTextOrNone(const std::optional<std::string>& text) {
    if (text.has_value()) {
        PutText(*text);
    } else {
        Put32(0);
    }
}

void CFormBuffer::PutStringTableEntry(std::string_view text) {
    // Refers to the text's length word, where PutText refers to the text itself.
    strings_.Refer(Here(), text, StringRef::LengthWord);
    Put32(0);
}

void CFormBuffer::PutPlace(FormPlace kind, uint32_t index) {
    placeRefs_.push_back({Here(), {kind, index}});
    Put32(0);
}

// Works only for places already bound; for one that may come later, PutPlace defers the lookup to
// Finish.
uint32_t CFormBuffer::PlaceOf(FormPlace kind, uint32_t index) const {
    auto found = places_.find(std::make_pair(kind, index));
    assert(found != places_.end() && "a place was asked for before it was written");
    return found != places_.end() ? found->second : 0;
}

void CFormBuffer::BindPlace(FormPlace kind, uint32_t index, uint32_t at) {
    // emplace does not overwrite, so with asserts compiled out a second binding leaves the first
    // offset in force.
    const bool added = places_.emplace(std::make_pair(kind, index), at).second;
    assert(added && "a place is written once");
    (void)added;
}

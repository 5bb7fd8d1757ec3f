// tools/packer/form_buffer.h: a container while it is written: chunks, texts and references patched at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/packer/formwriter.h"
#include "tools/packer/string_pool.h"

// A place written in one chunk and referred to from others, e.g. a page entry that sprites,
// backgrounds and fonts point at although TPAG comes after them.
enum class FormPlace : uint8_t { PageEntry, Bytecode };

// Offsets handed out are counted from the container's first byte, which is the buffer's first byte.
class CFormBuffer {
public:
    void BeginForm();
    void BeginChunk(std::string_view tag);  // four ASCII letters
    void EndChunk();                        // pads the chunk data to 4 bytes, so every chunk starts aligned
    // Patches texts and places and the FORM size; empty when the container would pass 4 GiB.
    std::vector<uint8_t> Finish(FormLayout* layout);

    uint32_t Here() const { return uint32_t(bytes_.size()); }
    void Put8(uint8_t value) { bytes_.push_back(value); }
    void Put16(uint16_t value);
    void Put32(uint32_t value);
    void PutS32(int32_t value) { Put32(uint32_t(value)); }
    void PutBool32(bool value) { Put32(value ? 1 : 0); }
    void PutF32(float value);
    void Put64(uint64_t value);
    void PutBytes(const void* data, size_t size);
    void PutZeros(size_t count);
    void Align4();

    void Patch8(uint32_t at, uint8_t value);
    void Patch32(uint32_t at, uint32_t value);
    void Patch64(uint32_t at, uint64_t value);

    // A text field: the offset of the pooled text, filled in when the pool is laid out.
    void PutText(std::string_view text);
    void PatchText(uint32_t at, std::string_view text);
    void PutTextOrNone(const std::optional<std::string>& text);  // none: 0
    void PutStringTableEntry(std::string_view text);  // the offset of the text's length word
    // Appends every text referred to so far; the chunk that holds the pool calls it.
    void LayOutStrings() { strings_.LayOut(bytes_); }

    void PutPlace(FormPlace kind, uint32_t index);  // offset of a place bound anywhere in the container
    void BindPlace(FormPlace kind, uint32_t index, uint32_t at);
    // Where a place was bound; it must have been bound already (asserted).
    uint32_t PlaceOf(FormPlace kind, uint32_t index) const;
    uint32_t Read32(uint32_t at) const { return Form_Read32(bytes_, at); }

private:
    std::vector<uint8_t> bytes_;
    CStringPool strings_;
    std::map<std::pair<FormPlace, uint32_t>, uint32_t> places_;
    std::vector<std::pair<uint32_t, std::pair<FormPlace, uint32_t>>> placeRefs_;  // (word offset, place)
    std::vector<FormChunkSpan> chunks_;
    uint32_t chunkSizeWord_ = 0;
    bool inChunk_ = false;
};

// count; count × entry offset; then the entries, each written by `writeEntry(item, index)` at the
// offset its slot holds. An empty optional keeps its slot at 0.
template <typename Item, typename WriteEntry>
void ResourceList_Write(CFormBuffer& out, const std::vector<Item>& items, WriteEntry writeEntry) {
    out.Put32(uint32_t(items.size()));
    const uint32_t slots = out.Here();
    out.PutZeros(4 * items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t slot = slots + uint32_t(4 * i);
        if constexpr (requires { items[i].has_value(); }) {
            if (!items[i].has_value()) continue;
            out.Patch32(slot, out.Here());
            writeEntry(*items[i], uint32_t(i));
        } else {
            out.Patch32(slot, out.Here());
            writeEntry(items[i], uint32_t(i));
        }
    }
}

// tools/packer/chunk_optn.cpp: the options chunk, newer form (a bit set) or older form (a word per option).
#include "tools/packer/chunk_writers.h"

namespace {

// Serialises the game options in one of two layouts, chosen by the olderForm flag. The newer
// layout is appended field by field, with all option bits in one word. The older one is a zeroed
// block whose words are then patched at fixed offsets, one word per known bit. Both finish with
// the constant count and the name and value pairs, which shared code writes.
constexpr int32_t kNewerFormMarker = -1;  // any negative first word selects the newer form

// Older form: the word that stands for each option bit. Bits without a row have no word.
struct OptionWordRow {
    uint32_t bit;
    uint32_t offset;
};
// Bit 0x80000 has no row, so it is dropped in this form and the word at offset 120 stays zero. The
// row for 0x1 fills offset 0 with 0 or 1, so the first word is never negative and cannot pass for
// the newer form's marker.
constexpr OptionWordRow kOlderFormWords[] = {
    {0x1, 0},       {0x2, 4},        {0x4, 8},        {0x8, 12},       {0x10, 16},      {0x20, 24},
    {0x40, 28},     {0x80, 36},      {0x100, 52},     {0x200, 60},     {0x400, 64},     {0x800, 68},
    {0x1000, 72},   {0x2000, 76},    {0x4000, 80},    {0x8000, 88},    {0x10000, 92},   {0x20000, 108},
    {0x40000, 116}, {0x100000, 124}, {0x200000, 128}, {0x400000, 132}, {0x800000, 136},
};

// Older form: offsets of the fields that are not option words.
constexpr uint32_t kOlderKept16 = 20;
constexpr uint32_t kOlderWindowColour = 32;
constexpr uint32_t kOlderColourDepth = 40;
constexpr uint32_t kOlderResolution = 44;
constexpr uint32_t kOlderFrequency = 48;
constexpr uint32_t kOlderKept36 = 56;
constexpr uint32_t kOlderKept40 = 84;
constexpr uint32_t kOlderKeptText52 = 104;
constexpr uint32_t kOlderKeptFlag56 = 112;
// Serves as both the size of the zeroed block and the offset of the count, because the count is
// appended straight after the block.
constexpr uint32_t kOlderConstantCount = 140;

void WriteConstants(const FormOptions& o, CFormBuffer& out) {
    for (const FormConstant& constant : o.constants) {
        out.PutText(constant.name);
        out.PutText(constant.value);
    }
}

void WriteNewerForm(const FormOptions& o, CFormBuffer& out) {
    out.PutS32(kNewerFormMarker);
    out.Put32(o.formNumber);
    out.Put32(o.bits);
    out.Put32(0);
    out.PutS32(o.kept16);
    out.Put32(o.windowColour);
    out.PutS32(o.colourDepthCode);
    out.PutS32(o.resolutionCode);
    out.PutS32(o.frequencyCode);
    out.PutS32(o.kept36);
    out.PutS32(o.kept40);
    // Fills bytes 44 to 51 of the data, which puts the text reference at 52 and the constant count
    // at 60.
    out.PutZeros(8);
    out.PutTextOrNone(o.keptText52);
    out.Put32(o.keptFlag56);
    out.Put32(uint32_t(o.constants.size()));
    WriteConstants(o, out);
}

void WriteOlderForm(const FormOptions& o, CFormBuffer& out) {
    // The table's offsets are relative to this point, not to the start of the buffer.
    const uint32_t base = out.Here();
    out.PutZeros(kOlderConstantCount);
    for (const OptionWordRow& row : kOlderFormWords) {
        out.Patch32(base + row.offset, (o.bits & row.bit) != 0 ? 1 : 0);
    }
    out.Patch32(base + kOlderKept16, uint32_t(o.kept16));
    out.Patch32(base + kOlderWindowColour, o.windowColour);
    out.Patch32(base + kOlderColourDepth, uint32_t(o.colourDepthCode));
    out.Patch32(base + kOlderResolution, uint32_t(o.resolutionCode));
    out.Patch32(base + kOlderFrequency, uint32_t(o.frequencyCode));
    out.Patch32(base + kOlderKept36, uint32_t(o.kept36));
    out.Patch32(base + kOlderKept40, uint32_t(o.kept40));
    // Without a text the word keeps the zero from the block.
    if (o.keptText52.has_value()) out.PatchText(base + kOlderKeptText52, *o.keptText52);
    out.Patch32(base + kOlderKeptFlag56, o.keptFlag56);
    out.Put32(uint32_t(o.constants.size()));
    WriteConstants(o, out);
}

}  // namespace

void Chunk_WriteOPTN(const FormWriter& game, CFormBuffer& out) {
    if (game.options.olderForm) {
        WriteOlderForm(game.options, out);
    } else {
        WriteNewerForm(game.options, out);
    }
}

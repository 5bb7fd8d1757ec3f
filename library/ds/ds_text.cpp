// library/ds/ds_text.cpp: the data-structure text format: value records and each structure's writer and reader.
#include "library/ds/ds_text.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/array_storage.h"
#include "core/memory_manager.h"
#include "core/shared_array.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"

namespace {

// Deeper arrays are written with no rows and read as empty: a crafted text must not exhaust the stack.
constexpr int kMaxArrayDepth = 512;
// The kind word alone fills four bytes, and so does an array row's length, so bytes left divided
// by this is an upper bound on how many of either can still follow.
constexpr int32_t kMinRecordBytes = 4;

// Gives -1 for a character that is no hexadecimal digit, and the caller decides what that means:
// byte decoding stops there, while a legacy real takes the digit as 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// For the stack's base of 100 this lets in 102 and 101 and nothing else. Missing bytes read as 0,
// so an empty or null text fails here too.
bool Accepts(int32_t header, int32_t base) { return header == base + 2 || header == base + 1; }

// Kinds whose zero payload is a plain value: an older record may keep them without a payload.
bool PlainKind(uint32_t kindWord) {
    // The mask drops bits outside the kind itself, so a kind word that carries extra bits is still
    // matched by its kind.
    switch (kindWord & kKindMask) {
        case kKindNumber:
        case kKindUndefined:
        case kKindInt32:
        case kKindInt64:
        case kKindNull:
        case kKindBool:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- writer ---------------------------------------------------------------------------------------

void DsTextWriter::Bytes(const void* data, size_t n) {
    // Record passes a null pointer with length 0 for a string without text, so nothing may be
    // copied in that case.
    if (n == 0) return;
    const size_t at = bytes.size();
    bytes.resize(at + n);
    std::memcpy(bytes.data() + at, data, n);
}
void DsTextWriter::Int32(int32_t v) {
    // Lowest byte first, whatever the machine's own order: the stack header 102 is 0x66 and ends
    // up as "66000000" in the text.
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    Bytes(b, 4);
}
void DsTextWriter::Int64(int64_t v) {
    // The low half goes first, so all eight bytes run from lowest to highest, as the reader's
    // Int64 expects.
    Int32(int32_t(uint64_t(v)));
    Int32(int32_t(uint64_t(v) >> 32));
}
void DsTextWriter::Double(double v) {
    int64_t bits;
    // The bit pattern is copied, not converted, so every double survives the round trip exactly.
    // 1.0 is 0x3FF0000000000000 and becomes "000000000000F03F".
    std::memcpy(&bits, &v, 8);
    Int64(bits);
}

void DsTextWriter::Array(const SharedArray* array, int depth) {
    // A null array, one nested too deep and one that is already being written further up all
    // become a row count of 0. The reader then makes an array without rows and stays in step with
    // the bytes that follow.
    if (!array || depth >= kMaxArrayDepth || std::find(path.begin(), path.end(), array) != path.end()) {
        Int32(0);
        return;
    }
    // The path holds just the arrays around the current one. An array that appears twice side by
    // side is therefore written out twice, and only one that contains itself is cut.
    path.push_back(array);
    Int32(array->rowCount);
    // Each row is its length followed by that many records. One row holding the reals 1 and 2
    // takes 4 bytes for the row count, 4 for the length and 2 * 12 for the records, 32 in all.
    for (int32_t r = 0; r < array->rowCount; ++r) {
        const SharedArrayRow& row = array->rows[r];
        Int32(row.length);
        for (int32_t c = 0; c < row.length; ++c) Record(row.elements[c], depth + 1);
    }
    path.pop_back();
}

void DsTextWriter::Value(const RValue& value) { Record(value, 0); }

// The kind word comes first and alone tells the reader which payload follows, so each case here
// must write exactly the bytes that the same case in DsTextReader::Record takes for a current
// record.
void DsTextWriter::Record(const RValue& value, int depth) {
    Int32(int32_t(value.kind));
    switch (value.kind) {
        case kKindNumber:
        // A bool is kept in the real field and travels as a double, like a number; only the kind
        // word tells them apart.
        case kKindBool:
            Double(value.real);
            break;
        case kKindString: {
            // The length is in bytes and stops at the first zero byte. No terminator is written,
            // and a string without text gets length 0.
            const char* text = RValue_StringText(&value);
            const int32_t n = text ? int32_t(std::strlen(text)) : 0;
            Int32(n);
            Bytes(text, size_t(n));
            break;
        }
        case kKindArray:
            Array(value.arr, depth);
            break;
        case kKindPtr:
        case kKindInt64:
            Int64(value.v64);
            break;
        case kKindUndefined:
            break;
        case kKindInt32:
            Int32(value.v32);
            break;
        // The reader takes no payload for a kind it does not know either, so the records after
        // this one still line up.
        default:
            OutputConsole->Output("Attempting to WriteValue for unsupported type %d\n", int(value.kind));
            break;
    }
}

std::string DsTextWriter::Hex() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(bytes.size() * 2, '0');
    // The high half of a byte comes first: 0x2E gives "2E". The constructor of DsTextReader pairs
    // the digits the same way.
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

// ---- reader ---------------------------------------------------------------------------------------

DsTextReader::DsTextReader(const char* text) {
    // Without text there are no bytes, so each later read gives 0 and the structure's header check
    // refuses the record.
    if (!text) return;
    for (const char* p = text; p[0] && p[1]; p += 2) {
        const int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
        // What was decoded before the bad pair is kept, so a damaged tail reads as a shortened
        // record.
        if (hi < 0 || lo < 0) break;
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
}

// The position moves on even past the end, where the missing bytes count as 0. Left allows for
// this by giving 0 once pos has reached or passed the size.
int32_t DsTextReader::Int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i, ++pos)
        if (pos < bytes.size()) v |= uint32_t(bytes[pos]) << (8 * i);
    return int32_t(v);
}

// Both halves are made unsigned before they are joined; a low half with its top bit set would
// otherwise spread ones over the high half. Separate statements fix the order, low half first.
int64_t DsTextReader::Int64() {
    const uint32_t lo = uint32_t(Int32());
    const uint32_t hi = uint32_t(Int32());
    return int64_t(uint64_t(hi) << 32 | lo);
}

double DsTextReader::Double() {
    const int64_t bits = Int64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// This keeps a made-up count from driving a huge allocation or loop. With 40 bytes left after the
// count itself, a stored 1000 comes back as 10, and a stored 3 stays 3.
int32_t DsTextReader::Count() {
    const int32_t n = Int32();
    if (n <= 0) return 0;
    return int32_t(std::min<size_t>(size_t(n), Left() / kMinRecordBytes));
}

// Reads a length and that many bytes, cut to what is left, so pos cannot pass the end here. The
// value's fields are overwritten without a release, so it must own nothing when it comes in. With
// emptyIsText an empty text becomes a real shared string; otherwise it goes through
// RValue_InitString with null.
void DsTextReader::Text(RValue* value, bool emptyIsText) {
    const int32_t n = Int32();
    const size_t length = n > 0 ? std::min<size_t>(size_t(n), Left()) : 0;
    if (length == 0 && !emptyIsText) {
        RValue_InitString(value, nullptr);
        return;
    }
    value->flags = 0;
    value->kind = kKindString;
    value->str = SharedString::Create(length ? reinterpret_cast<const char*>(bytes.data() + pos) : "", length);
    pos += length;
}

// The release has to come before Record, which zeroes the payload without freeing it. The slot
// passed in must therefore already hold a valid value, not stray bytes.
void DsTextReader::Value(RValue* value, int32_t generation) {
    RValue_AssignUndefined(value);
    Record(value, generation, 0);
}

void DsTextReader::Record(RValue* value, int32_t generation, int depth) {
    // The zero payload matters for older records: a kind stored without one is then read as zero.
    value->v64 = 0;
    value->flags = 0;
    const uint32_t kindWord = uint32_t(Int32());
    // All three parts are read whatever the kind is, because the next record starts after the
    // text. A legacy record thus takes at least 4 + 8 + 4 = 16 bytes.
    if (generation == kDsValueLegacy) {
        // Kind word, double and text, always all three.
        const double d = Double();
        RValue text;
        RValue_SetUndefined(&text);
        Text(&text, true);
        if (kindWord == kKindNumber) {
            // The text part belongs to nobody once the number is chosen, so it is released here;
            // in the other branch it is handed to the value.
            RValue_Free(&text);
            RValue_SetReal(value, d);
        } else {
            *value = text;
        }
        return;
    }
    // The value counts as undefined until a payload has been read, which is also what an
    // unsupported kind leaves behind.
    value->kind = kKindUndefined;
    switch (kindWord) {
        case kKindNumber:
            RValue_SetReal(value, Double());
            return;
        case kKindString:
            // Only a current record turns length 0 into an empty string; an older one leaves it to
            // RValue_InitString with null.
            Text(value, generation == kDsValueCurrent);
            return;
        case kKindArray: {
            // The row count is taken from the bytes even beyond the depth limit, which matches the
            // lone 0 that the writer puts there.
            int32_t rows = Count();
            if (depth >= kMaxArrayDepth) rows = 0;
            // Row 0's length comes before the record is made, so a short one can live inside it.
            int32_t length = rows > 0 ? Count() : 0;
            SharedArray* array = SharedArray_Create(value, length);
            value->arr = array;
            value->kind = kKindArray;
            if (rows == 0 || !ArrayStorage_ReserveRows(array, rows)) return;
            for (int32_t r = 0; r < rows; ++r) {
                // Row 0's length was already read above, so reading it again would take the first
                // element's kind word for a length. Two rows of lengths 1 and 0 are stored as 2,
                // 1, one record, 0.
                if (r > 0) length = Count();
                if (length == 0) continue;
                RValue* elements = ArrayStorage_FillRow(array, r, length, true);
                if (!elements) continue;
                // Elements go straight to Record with the depth raised by one, so the nesting
                // limit holds across the whole value, and with the same generation as the outer
                // record.
                for (int32_t c = 0; c < length; ++c) Record(&elements[c], generation, depth + 1);
            }
            return;
        }
        default:
            break;
    }
    if (generation == kDsValueOlder) {
        // Older records carry no payload for other kinds; only kinds whose zero payload means a plain
        // value are kept (a zero object or accessor would be a null reference).
        if (PlainKind(kindWord)) value->kind = kindWord & kKindMask;
        return;
    }
    // Only current records get this far. The kind word is compared whole here, without the mask
    // that older records get.
    switch (kindWord) {
        case kKindBool:
            value->real = Double();
            value->kind = kKindBool;
            return;
        case kKindPtr:
            // An address from text is an opaque number here: never owned, never followed.
            value->v64 = Int64();
            value->kind = kKindPtr;
            return;
        case kKindUndefined:
            return;
        case kKindInt32:
            value->v32 = Int32();
            value->kind = kKindInt32;
            return;
        case kKindInt64:
            value->v64 = Int64();
            value->kind = kKindInt64;
            return;
        // The value stays undefined and no payload is skipped, just as the writer adds none for
        // such a kind.
        default:
            OutputConsole->Output("Attempting to ReadValue for unsupported type %d\n", int(kindWord));
            return;
    }
}

// ---- structures -----------------------------------------------------------------------------------

std::string CDS_Stack::WriteToString() const {
    // An empty stack is the header and a zero count, "6600000000000000". Items follow from index 0
    // upwards.
    DsTextWriter w;
    w.Int32(kDsTextStack + 2);
    w.Int32(count);
    for (int32_t i = 0; i < count; ++i) w.Value(items[i]);
    return w.Hex();
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    DsTextReader r(text);
    const int32_t header = r.Int32();
    // The header is checked before Clear, so a text of another structure is refused with the
    // present contents untouched.
    if (!Accepts(header, kDsTextStack)) return false;
    Clear();
    // The legacy flag wins over the header: with it set, both 101 and 102 are read in the legacy
    // layout. Without it, 101 means older records and 102 current ones.
    const int32_t generation = DsTextReader::GenerationFor(header, legacy);
    const int32_t n = r.Count();
    if (n == 0) return true;
    // The items pointer is replaced rather than grown, so this must come after Clear. Count has
    // already bounded n by the bytes present, which also bounds the allocation.
    items = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * size_t(n), "Support_Data_Structures", __LINE__, true));
    capacity = count = n;
    for (int32_t i = 0; i < n; ++i) r.Value(&items[i], generation);
    return true;
}

std::string CDS_Queue::WriteToString() const {
    DsTextWriter w;
    // All slots up to the capacity are written, not just those between head and tail, so both
    // indices keep their meaning on reading. Tail is stored before head.
    w.Int32(kDsTextQueue + 2);
    w.Int32(tail);
    w.Int32(head);
    w.Int32(capacity);
    for (int32_t i = 0; i < capacity; ++i) w.Value(items[i]);
    return w.Hex();
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    DsTextReader r(text);
    const int32_t header = r.Int32();
    if (!Accepts(header, kDsTextQueue)) return false;
    Clear();
    const int32_t generation = DsTextReader::GenerationFor(header, legacy);
    // The two reads must run in the order in which they were written: tail, then head.
    const int32_t t = r.Int32(), h = r.Int32();
    const int32_t n = r.Count();
    if (n > capacity)
        items = static_cast<RValue*>(
            MemoryManager_Realloc(items, sizeof(RValue) * size_t(n), "Support_Data_Structures", __LINE__));
    // Head and tail must lie inside the slots read: 0 <= head <= tail <= capacity.
    capacity = n;
    // Tail is limited first because it is the upper bound for head. With 4 slots read, a stored
    // tail of 9 and head of 6 both become 4.
    tail = std::clamp(t, 0, n);
    head = std::clamp(h, 0, tail);
    for (int32_t i = 0; i < n; ++i) r.Value(&items[i], generation);
    return true;
}

std::string CDS_List::WriteToString() const {
    // The layout is the stack's with another header: 302 is 0x12E and is written as "2E010000".
    DsTextWriter w;
    w.Int32(kDsTextList + 2);
    w.Int32(count);
    for (int32_t i = 0; i < count; ++i) w.Value(items[i]);
    return w.Hex();
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    DsTextReader r(text);
    const int32_t header = r.Int32();
    if (!Accepts(header, kDsTextList)) return false;
    ClearWithNested();
    const int32_t generation = DsTextReader::GenerationFor(header, legacy);
    const int32_t n = r.Count();
    if (n > capacity) GrowTo(n);
    for (int32_t i = 0; i < n; ++i) {
        r.Value(&items[i], generation);
        // The flag is only raised here and not lowered, so one array among the items is enough to
        // set it.
        if (items[i].Kind() == kKindArray) holdsArrays = true;
    }
    count = n;
    return true;
}

std::string CDS_Map::WriteToString() const {
    // Each entry is two records, key then value, in the order of the next links. The stored count
    // must equal the number of entries walked, since the reader has no other end mark.
    DsTextWriter w;
    w.Int32(kDsTextMap + 2);
    w.Int32(count);
    for (const DsMapEntry* e = FindFirst(); e; e = e->next) {
        w.Value(e->key);
        w.Value(e->value);
    }
    return w.Hex();
}

namespace {

// The legacy map text: "flag:key:value" entries joined by ",", reals as 16 hexadecimal digits (most
// significant byte first), texts as two digits per byte.
void ReadLegacyItem(const char*& p, bool isText, RValue* out) {
    // The raw digits are gathered up to a separator, and p is left on that separator so that
    // ReadLegacyMap can decide how to go on.
    std::string raw;
    while (*p && *p != ':' && *p != ',') raw += *p++;
    if (isText) {
        std::string text;
        // Only full digit pairs are used: "68696" gives "hi" and the odd last digit is dropped.
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            const int hi = HexDigit(raw[i]), lo = HexDigit(raw[i + 1]);
            if (hi < 0 || lo < 0) break;
            text += char(hi << 4 | lo);
        }
        RValue_InitString(out, text.c_str());
        return;
    }
    uint64_t bits = 0;
    // At most 16 digits fit the 64 bits, and a bad digit counts as 0. "3FF0000000000000" gives
    // 1.0, in the opposite byte order to that of DsTextWriter::Double.
    for (size_t i = 0; i < raw.size() && i < 16; ++i) {
        const int d = HexDigit(raw[i]);
        bits = bits << 4 | uint64_t(d < 0 ? 0 : d);
    }
    double d;
    std::memcpy(&d, &bits, 8);
    RValue_SetReal(out, d);
}

void ReadLegacyMap(CDS_Map* map, const char* p) {
    while (*p) {
        // The flag is used as a character code, which works because '0' has both low bits clear.
        // '1' marks a text key, '2' a text value and '3' both, so "1:6869:3FF0000000000000" maps
        // "hi" to 1. Taking this character also makes each pass move forward, so the loop ends.
        const int flag = *p++;
        if (*p == ':') ++p;
        RValue key, value;
        ReadLegacyItem(p, flag & 1, &key);
        if (*p == ':') ++p;
        ReadLegacyItem(p, flag & 2, &value);
        map->Insert(&key, &value);
        RValue_FreeIfNeeded(&key);
        RValue_FreeIfNeeded(&value);
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
    }
}

}  // namespace

bool CDS_Map::ReadFromString(const char* text, bool /*legacy*/) {
    // Unlike the stack and the list, the map is emptied before the text is looked at, so a refused
    // text leaves it empty.
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    // In a hexadecimal record the second character is a digit, so a colon there can only be the
    // legacy text.
    if (text[1] == ':') {
        ReadLegacyMap(this, text);
        return true;
    }
    DsTextReader r(text);
    const int32_t header = r.Int32();
    if (!Accepts(header, kDsTextMap)) return false;
    const int32_t n = r.Count();
    RValue key, value;
    // Value releases what its target holds, so both must be valid before the first pass. From then
    // on each pass releases the previous key and value, and the last pair is released after the
    // loop.
    RValue_SetUndefined(&key);
    RValue_SetUndefined(&value);
    for (int32_t i = 0; i < n; ++i) {
        r.Value(&key, kDsValueCurrent);
        r.Value(&value, kDsValueCurrent);
        Add(&key, &value);
    }
    RValue_FreeIfNeeded(&key);
    RValue_FreeIfNeeded(&value);
    return true;
}

std::string CDS_Priority::WriteToString() const {
    DsTextWriter w;
    w.Int32(kDsTextPriority + 2);
    w.Int32(count);
    // All priorities come first and then all values, not pairs; the reader has to fill the two
    // arrays in the same order.
    for (int32_t i = 0; i < count; ++i) w.Value(priorities[i]);
    for (int32_t i = 0; i < count; ++i) w.Value(values[i]);
    return w.Hex();
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    DsTextReader r(text);
    const int32_t header = r.Int32();
    if (!Accepts(header, kDsTextPriority)) return false;
    const int32_t generation = DsTextReader::GenerationFor(header, legacy);
    // Each item needs two records, so at least 8 bytes. If 40 bytes follow a stored count of 10,
    // Count alone would let 10 through, and this cuts it to 5.
    const int32_t n = std::min<int32_t>(r.Count(), int32_t(r.Left() / (2 * kMinRecordBytes)));
    Reserve(n);
    for (int32_t i = 0; i < n; ++i) r.Value(&priorities[i], generation);
    for (int32_t i = 0; i < n; ++i) r.Value(&values[i], generation);
    count = n;
    Recount();
    return true;
}

std::string CDS_Grid::WriteToString() const {
    DsTextWriter w;
    w.Int32(kDsTextGrid + 2);
    // The cells follow column by column: a grid 2 wide and 3 high is written as (0,0), (0,1),
    // (0,2), (1,0) and so on.
    w.Int32(width);
    w.Int32(height);
    // A grid of no cells may still be billions wide: walk the columns only when there are cells.
    for (int32_t x = 0; height > 0 && x < width; ++x)
        for (int32_t y = 0; y < height; ++y) w.Value(*Cell(x, y));
    return w.Hex();
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    DsTextReader r(text);
    const int32_t header = r.Int32();
    if (!Accepts(header, kDsTextGrid)) return false;
    const int32_t generation = DsTextReader::GenerationFor(header, legacy);
    // The size is checked before SetSize, so a refused text leaves the grid as it was. The product
    // is taken in 64 bits because 65536 * 65536 would overflow 32. A grid of 3 by 4 needs at least
    // 48 bytes after its size.
    const int32_t w = r.Int32(), h = r.Int32();
    // Every cell takes a record of at least 4 bytes: a size the text cannot hold is refused.
    if (!SizeAllowed(w, h) || int64_t(w) * h > int64_t(r.Left() / kMinRecordBytes)) return false;
    SetSize(w, h);
    for (int32_t x = 0; h > 0 && x < w; ++x)
        for (int32_t y = 0; y < h; ++y) r.Value(Cell(x, y), generation);
    return true;
}

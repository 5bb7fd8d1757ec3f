// library/json_text_decode.cpp: plain JSON text straight into ds_maps and ds_lists, with no JSON tree in between.
#include "library/json_text_decode.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/mutex.h"
#include "core/rvalue.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "library/json_names.h"

namespace {

// json-c's tokener refuses text nested past its depth limit (32 levels); texts that come near it
// are left to json-c, so that json-c alone draws the line.
constexpr int kDeepest = 28;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The id as a mark to be stored in the holder.
void Marked(RValue* out, int32_t id, uint32_t mark, DsNestedRef holder) {
    RValue_SetReal(out, id);
    Ds_SetMark(out, mark, holder.mark, holder.id);
}

int32_t NewMap(CDS_Map** map) {
    *map = new CDS_Map();
    const int32_t id = DsMap_AllocSlot();
    DsMaps.slots[size_t(id)] = *map;
    return id;
}

int32_t NewList(CDS_List** list) {
    *list = new CDS_List();
    const int32_t id = DsList_AllocSlot();
    DsLists.slots[size_t(id)] = *list;
    return id;
}

// Each step returns false as soon as the text leaves the plain grammar (or json-c might read it
// otherwise); what was built by then hangs from the top map, whose destruction takes it all.
class Reader {
public:
    Reader(const char* text, size_t length) : p_(text), end_(text + length) {}

    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool Take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }
    bool AtEnd() {
        SkipSpace();
        return p_ == end_;
    }
    // Just past the '{' or '[' of the structure at that id.
    bool Object(CDS_Map* map, int32_t id, int depth);
    bool Array(CDS_List* list, int32_t id, int depth);
    JsonNames& Names() { return names_; }

private:
    bool Member(CDS_Map* map, int32_t id, const RValue* key, std::string_view name, int depth, std::vector<std::string>* nulls);
    bool Element(CDS_List* list, int32_t id, int depth);
    // A nested map or list at '{' or '[': made, marked, handed to `place` (which stores it in the
    // holder; false: nothing built stays), then read.
    template <typename Place>
    bool Nested(int depth, DsNestedRef holder, Place place);
    bool Word(const char* word, size_t length);
    bool String(const char** text, size_t* length);
    bool Scalar(RValue* out);
    bool Number(RValue* out);

    const char* p_;
    const char* end_;
    std::string scratch_;  // a string's text once it has escapes
    JsonNames names_;
};

bool Reader::Word(const char* word, size_t length) {
    if (size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0) return false;
    p_ += length;
    return true;
}

// The text between the quotes: in place when it has no escape, else decoded into the scratch text
// (valid until the next string). "\u0000" and surrogate halves are left to json-c; raw control
// characters parse nowhere.
bool Reader::String(const char** text, size_t* length) {
    ++p_;
    const char* start = p_;
    while (p_ < end_) {
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            *text = start;
            *length = size_t(p_ - start);
            ++p_;
            return true;
        }
        if (c == '\\') break;
        if (c < 0x20) return false;
        ++p_;
    }
    scratch_.assign(start, size_t(p_ - start));
    while (p_ < end_) {
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            *text = scratch_.data();
            *length = scratch_.size();
            return true;
        }
        if (c < 0x20) return false;
        ++p_;
        if (c != '\\') {
            scratch_ += char(c);
            continue;
        }
        if (p_ == end_) return false;
        const char e = *p_++;
        switch (e) {
            case '"':
            case '\\':
            case '/': scratch_ += e; break;
            case 'b': scratch_ += '\b'; break;
            case 'f': scratch_ += '\f'; break;
            case 'n': scratch_ += '\n'; break;
            case 'r': scratch_ += '\r'; break;
            case 't': scratch_ += '\t'; break;
            case 'u': {
                if (end_ - p_ < 4) return false;
                uint32_t u = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = HexDigit(p_[i]);
                    if (d < 0) return false;
                    u = u * 16 + uint32_t(d);
                }
                p_ += 4;
                if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) return false;
                if (u < 0x80) {
                    scratch_ += char(u);
                } else if (u < 0x800) {
                    scratch_ += char(0xC0 | (u >> 6));
                    scratch_ += char(0x80 | (u & 0x3F));
                } else {
                    scratch_ += char(0xE0 | (u >> 12));
                    scratch_ += char(0x80 | ((u >> 6) & 0x3F));
                    scratch_ += char(0x80 | (u & 0x3F));
                }
                break;
            }
            default: return false;
        }
    }
    return false;
}

// json-c's numbers: with a fraction or an exponent a double; without, a 64-bit integer clamped at
// its ends (as strtoll and strtoull clamp), which becomes a real as converted.
bool Reader::Number(RValue* out) {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
        ++p_;
    } else if (IsDigit(*p_)) {
        while (p_ < end_ && IsDigit(*p_)) ++p_;
    } else {
        return false;
    }
    bool real = false;
    if (p_ < end_ && *p_ == '.') {
        real = true;
        ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return false;
        while (p_ < end_ && IsDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        real = true;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return false;
        while (p_ < end_ && IsDigit(*p_)) ++p_;
    }
    if (real) {
        double d;
        const auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() || r.ptr != p_) return false;  // overflow and underflow: json-c's call
        RValue_SetReal(out, d);
        return true;
    }
    if (*start == '-') {
        int64_t i;
        const auto r = std::from_chars(start, p_, i);
        if (r.ec == std::errc::result_out_of_range) i = INT64_MIN;
        else if (r.ec != std::errc()) return false;
        RValue_SetReal(out, double(i));
        return true;
    }
    uint64_t u;
    const auto r = std::from_chars(start, p_, u);
    if (r.ec == std::errc::result_out_of_range) u = UINT64_MAX;
    else if (r.ec != std::errc()) return false;
    RValue_SetReal(out, u <= uint64_t(INT64_MAX) ? double(int64_t(u)) : double(u));
    return true;
}

// A string, number or boolean as its value (booleans are the reals 1 and 0).
bool Reader::Scalar(RValue* out) {
    switch (*p_) {
        case '"': {
            const char* text;
            size_t length;
            if (!String(&text, &length)) return false;
            out->str = SharedString::Create(text, length);
            out->flags = 0;
            out->kind = kKindString;
            return true;
        }
        case 't':
            if (!Word("true", 4)) return false;
            RValue_SetReal(out, 1.0);
            return true;
        case 'f':
            if (!Word("false", 5)) return false;
            RValue_SetReal(out, 0.0);
            return true;
        default: return (*p_ == '-' || IsDigit(*p_)) && Number(out);
    }
}

template <typename Place>
bool Reader::Nested(int depth, DsNestedRef holder, Place place) {
    if (depth >= kDeepest) return false;
    RValue value;
    if (*p_++ == '{') {
        CDS_Map* nested;
        const int32_t id = NewMap(&nested);
        Marked(&value, id, NestedMapMark, holder);
        if (!place(&value)) {
            DsMaps.Release(id);
            delete nested;
            return false;
        }
        return Object(nested, id, depth + 1);
    }
    CDS_List* nested;
    const int32_t id = NewList(&nested);
    Marked(&value, id, NestedListMark, holder);
    if (!place(&value)) {
        DsLists.Release(id);
        delete nested;
        return false;
    }
    return Array(nested, id, depth + 1);
}

// One member's value, added under the key. A nested structure takes its id (and is added) before its
// contents, as converting a parsed tree numbers them. A null member is left out; its name is kept,
// since a later member of that name would take its place in json-c's object.
bool Reader::Member(CDS_Map* map, int32_t id, const RValue* key, std::string_view name, int depth, std::vector<std::string>* nulls) {
    if (p_ == end_) return false;
    RValue value;
    switch (*p_) {
        case '{':
        case '[':
            return Nested(depth, {NestedMapMark, id}, [&](RValue* value) { return map->Add(key, value); });
        case 'n':
            if (!Word("null", 4) || map->Exists(key)) return false;
            nulls->emplace_back(name);
            return true;
        default: {
            if (!Scalar(&value)) return false;
            const bool added = map->Add(key, &value);
            RValue_FreeIfNeeded(&value);
            return added;
        }
    }
}

bool Reader::Object(CDS_Map* map, int32_t id, int depth) {
    SkipSpace();
    if (Take('}')) return true;
    std::vector<std::string> nulls;
    for (;;) {
        SkipSpace();
        if (p_ == end_ || *p_ != '"') return false;
        const char* name;
        size_t length;
        if (!String(&name, &length)) return false;
        for (const std::string& n : nulls)
            if (n == std::string_view(name, length)) return false;
        SkipSpace();
        if (!Take(':')) return false;
        SkipSpace();
        RValue key;
        names_.Get(name, length, &key);
        // The name may lie in the scratch text, which the value's strings reuse; the key's text stays.
        const std::string_view kept(key.str && key.str->text ? key.str->text : "", key.str ? size_t(key.str->length) : 0);
        const bool ok = Member(map, id, &key, kept, depth, &nulls);
        RValue_FreeIfNeeded(&key);
        if (!ok) return false;
        SkipSpace();
        if (Take(',')) continue;
        return Take('}');
    }
}

// One element: a null becomes the real 0.
bool Reader::Element(CDS_List* list, int32_t id, int depth) {
    if (p_ == end_) return false;
    RValue value;
    switch (*p_) {
        case '{':
        case '[':
            return Nested(depth, {NestedListMark, id}, [&](RValue* value) {
                list->Add(value);
                return true;
            });
        case 'n':
            if (!Word("null", 4)) return false;
            RValue_SetReal(&value, 0.0);
            list->Add(&value);
            return true;
        default:
            if (!Scalar(&value)) return false;
            list->Add(&value);
            RValue_FreeIfNeeded(&value);
            return true;
    }
}

bool Reader::Array(CDS_List* list, int32_t id, int depth) {
    SkipSpace();
    if (Take(']')) return true;
    for (;;) {
        SkipSpace();
        if (!Element(list, id, depth)) return false;
        SkipSpace();
        if (Take(',')) continue;
        return Take(']');
    }
}

}  // namespace

bool JsonText_Decode(const char* text, size_t length, JsonTextRoot root, int32_t* mapId) {
    if (!text) return false;
    MutexGuard guard(DsMutex());
    Reader reader(text, length);
    reader.SkipSpace();
    if (!reader.Take(root == JsonTextRoot::Object ? '{' : '[')) return false;
    CDS_Map* map;
    const int32_t id = NewMap(&map);
    bool read;
    if (root == JsonTextRoot::Object) {
        read = reader.Object(map, id, 0);
    } else {
        CDS_List* list;
        RValue key, value;
        reader.Names().Get("default", &key);
        const int32_t listId = NewList(&list);
        Marked(&value, listId, NestedListMark, {NestedMapMark, id});
        map->Add(&key, &value);
        RValue_Free(&key);
        read = reader.Array(list, listId, 1);
    }
    if (!read || !reader.AtEnd()) {
        DsMaps.Release(id);
        delete map;
        return false;
    }
    *mapId = id;
    return true;
}

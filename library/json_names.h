// library/json_names.h: the member names of one decoding, shared as one string value per name.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/rvalue.h"

// Member names repeat from object to object of a document; the maps of one decoding share one
// string per name. Direct-mapped, so a document of ever new names costs no more than without it.
class JsonNames {
public:
    JsonNames() {
        for (RValue& v : slots_) RValue_SetUndefined(&v);
    }
    ~JsonNames() {
        for (RValue& v : slots_) RValue_FreeIfNeeded(&v);
    }
    JsonNames(const JsonNames&) = delete;
    JsonNames& operator=(const JsonNames&) = delete;

    // A string value of the name (length bytes, no NUL among them); the caller frees it.
    void Get(const char* name, size_t length, RValue* out) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < length; ++i) h = (h ^ uint8_t(name[i])) * 16777619u;
        RValue& slot = slots_[h % kSlots];
        const SharedString* held = slot.Kind() == kKindString ? slot.str : nullptr;
        if (!held || size_t(held->length) != length || std::memcmp(held->text, name, length) != 0) {
            RValue_FreeIfNeeded(&slot);
            slot.str = SharedString::Create(name, length);
            slot.flags = 0;
            slot.kind = kKindString;
        }
        out->CopyFrom(slot);
    }
    void Get(const char* name, RValue* out) { Get(name, std::strlen(name), out); }

private:
    static constexpr size_t kSlots = 256;
    RValue slots_[kSlots];
};

// library/ds/ds_stack.h: CDS_Stack, the stack of script values behind ds_stack.
#pragma once

#include <cstdint>
#include <string>

#include "core/rvalue.h"

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack() { Clear(); }
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The former top slot (the stack still owns it until a push overwrites it), or null when empty.
    RValue* Pop() { return count > 0 ? &items[--count] : nullptr; }
    RValue* Top() const { return count > 0 ? &items[count - 1] : nullptr; }
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Copy(const CDS_Stack* source);

    std::string WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t count = 0;
    int32_t capacity = 0;
    RValue* items = nullptr;  // owned memory-manager block of capacity slots
};

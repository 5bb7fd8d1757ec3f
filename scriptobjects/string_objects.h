// scriptobjects/string_objects.h: String objects: the UTF-16 copy, the index hook, the constructor and String.prototype.
#pragma once

#include <cstdint>
#include <string>

#include "core/rvalue.h"

class VxObjectBase;

// A String object's UTF-16 code units, owned by the object through a pointer value (flag 8).
class C_UTF16String final : public CPtrOwned {
public:
    // Decodes the UTF-8 bytes up to the first code point 0; code points above U+FFFF become pairs.
    C_UTF16String(const char* text, size_t length);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    uint16_t* units = nullptr;  // memory-manager block, null when empty
    int32_t count = 0;
};

// UTF-8 of the units [from, to): a high and low surrogate pair is one code point, any other unit its own.
std::string JS_UTF16ToUTF8(const uint16_t* units, int32_t from, int32_t to);

// String and String.prototype with String.fromCharCode; puts "String" on the global object.
void JS_InitStringPrototype();
void JS_ForgetStringPrototype();

// A new String object around a string value (null: the empty string).
VxObjectBase* JS_NewStringObject(const RValue* text);
// The code-unit count of a String object, or -1 for any other object (the property iterator lists its indices).
int32_t JS_StringObjectLength(VxObjectBase* object);
void JS_StringGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name);

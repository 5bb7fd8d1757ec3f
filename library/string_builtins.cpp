// library/string_builtins.cpp: the string built-ins and the conversions real, bool, string, int64 and ptr.
#include <cstring>
#include <new>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value_text.h"
#include "library/math_family.h"
#include "library/string_routines.h"
#include "library/utf8.h"

namespace {

// The result takes over a new memory-manager text, which saves copying it once more. A text cut
// from an ASCII one is ASCII too: `asciiLength` passes its length on so it is not scanned again.
void SetOwnedText(RValue* result, char* text, int32_t asciiLength = SharedString::kTextUnscanned) {
    // The result's reference is the record's only one.
    SharedString* record = SharedString::Adopt(text, asciiLength >= 0 ? asciiLength : int32_t(std::strlen(text)), asciiLength);
    if (!record) {
        RValue_SetString(result, "");
        return;
    }
    RValue_SetSharedString(result, record);
}

// A piece of an ASCII text of `length` bytes, as String_CopyChars cuts it.
void SetAsciiPiece(RValue* result, const char* text, int32_t length, int64_t index, int64_t count) {
    // The cut is clamped to the text, so the piece is measured afterwards. From "hello", index 2
    // and count 3 give "ell", while index 9 gives an empty piece.
    char* piece = String_CopyAsciiChars(text, length, index, count);
    SetOwnedText(result, piece, int32_t(std::strlen(piece)));
}

void SetEmpty(RValue* result) { RValue_SetString(result, ""); }

// The argument's text length when it is a string whose text is all ASCII (positions are then
// byte offsets); -1 otherwise.
int32_t AsciiLengthOf(const RValue& arg) {
    // Kind and both pointers are tested first, so a caller that gets 0 or more may read
    // arg.str->text directly.
    return arg.Kind() == kKindString && arg.str && arg.str->text ? SharedString_AsciiLength(arg.str) : -1;
}

// Int64 and ptr results carry an 8-byte payload under a kind of their own.
void SetScalar(RValue* result, uint32_t kind, int64_t payload) {
    // The old value is released before its payload is overwritten; afterwards a string reference
    // held there could no longer be found.
    RValue_FreeIfNeeded(result);
    result->v64 = payload;
    result->flags = 0;
    result->kind = kind;
}

using TextOp = char* (*)(const char*);

// The shared body of the built-ins that turn one text into another. Op must return a new
// memory-manager text, because SetOwnedText takes it over.
template <TextOp Op>
void TextToText(RValue* result, int argc, RValue* args) {
    if (argc < 1) {
        SetEmpty(result);
        return;
    }
    SetOwnedText(result, Op(Argument_GetString(args, 0)));
}

// These three fix the character class so that String_Filter fits the one-argument TextOp. From
// "a1-b2" they keep "ab", "12" and "a1b2"; letters outside ASCII are dropped.
char* Letters(const char* t) { return String_Filter(t, CharClass::Letters); }
char* Digits(const char* t) { return String_Filter(t, CharClass::Digits); }
char* LettersDigits(const char* t) { return String_Filter(t, CharClass::LettersDigits); }

// All selects between replacing the first match and every match. The search goes on after the
// matched text and never looks at inserted text: replacing every "aa" in "aaaa" with "a" gives
// "aa". An empty pattern returns the source unchanged.
template <bool All>
void Replace(RValue* result, int argc, RValue* args) {
    if (argc < 3) {
        SetEmpty(result);
        return;
    }
    const char* source = Argument_GetString(args, 0);
    const char* pattern = Argument_GetString(args, 1);
    const char* replacement = Argument_GetString(args, 2);
    char* out = nullptr;
    String_Replace(&out, source, pattern, replacement, All);
    SetOwnedText(result, out);
}

}  // namespace

void F_Real(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    RValue_SetReal(result, RValue_ToReal(&args[0]));
}

void F_Bool(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // A bool keeps its truth as a real payload.
    RValue_AssignReal(result, argc >= 1 && RValue_ToBool(&args[0]) ? 1.0 : 0.0);
    result->kind = kKindBool;
}

void F_String(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        SetEmpty(result);
        return;
    }
    // A string argument passes on its existing record, so no text is copied.
    if (args[0].Kind() == kKindString) {
        RValue_SetSharedString(result, args[0].str);
        return;
    }
    if (args[0].Kind() == kKindNumber) {
        // A number's text is ASCII and short: made in place, one block with its record.
        char text[kValueNumberTextBytes];
        const size_t length = ValueText_Number(args[0].real, text);
        SharedString* record = SharedString::Create(text, length);
        if (!record) {
            RValue_SetString(result, "");
            return;
        }
        // Recording the length marks the text as ASCII, which lets the position functions work on
        // bytes without scanning it.
        record->asciiLength = int32_t(length);
        record->refCount = 0;  // the result's reference is the only one
        RValue_SetSharedString(result, record);
        return;
    }
    SetOwnedText(result, RValue_ToNewString(&args[0]));
}

// The payload stays a 64-bit integer from conversion to result; passing it through a real would
// round odd values above 2^53.
void F_Int64(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    SetScalar(result, kKindInt64, argc >= 1 ? RValue_ToInt64(&args[0]) : 0);
}

void F_Ptr(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    SetScalar(result, kKindPtr, argc >= 1 ? int64_t(RValue_ToPointer(&args[0])) : 0);
}

void F_StringFormat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) {
        SetEmpty(result);
        return;
    }
    // Only a plain string comes back as it is; a marked kind word is formatted as a number.
    if (args[0].kind == kKindString) {
        RValue_SetSharedString(result, args[0].str);
        return;
    }
    // The total counts the places besides the decimals, as String_Format adds the two for the
    // field width: 3.14159 with total 5 and decimals 2 is padded to 7 characters, "   3.14".
    SetOwnedText(result,
                 String_Format(Argument_GetReal(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2)));
}

void F_Chr(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    char text[4] = {};
    if (argc >= 1) {
        // Code -1 becomes 127, while 200 goes to the encoder unchanged. Code 0 yields the empty
        // string, since a zero byte ends the text.
        const int32_t code = Argument_GetInt32(args, 0);
        char* write = text;
        // Negative codes fold into 0 .. 127 like the small ones.
        UTF8_EncodeChar(&write, code <= 127 ? uint32_t(code & 0x7F) : uint32_t(code));
        *write = '\0';
    }
    RValue_SetString(result, text);
}

void F_AnsiChar(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    char text[2] = {};
    // Keeps the low byte as it is, with no UTF-8 encoding: 321 gives byte 65, "A", and 256 gives 0
    // and so an empty string.
    if (argc >= 1) text[0] = char(Argument_GetInt32(args, 0) & 0xFF);
    RValue_SetString(result, text);
}

void F_Ord(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    const char* text = Argument_GetString(args, 0);
    // Decoding moves only the local pointer, and just the first character is read.
    if (text) RValue_SetReal(result, UTF8_DecodeChar(&text));
}

void F_StringLength(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    // In an ASCII text the byte length is the character count; only other arguments need their
    // characters counted.
    const int32_t ascii = AsciiLengthOf(args[0]);
    RValue_SetReal(result, ascii >= 0 ? ascii : UTF8_Length(Argument_GetString(args, 0)));
}

// Counts bytes, not characters: a text of one two-byte character gives 2 here and 1 from
// F_StringLength.
void F_StringByteLength(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    const char* text = Argument_GetString(args, 0);
    if (text) RValue_SetReal(result, double(std::strlen(text)));
}

void F_StringPos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2) return;
    // The substring must be longer than 0 here, because strstr finds an empty one at the start and
    // would give position 1. For "lo" in "hello" the offset is 3 and the result 4.
    if (AsciiLengthOf(args[0]) > 0 && AsciiLengthOf(args[1]) >= 0) {
        // In ASCII texts characters are bytes.
        const char* text = args[1].str->text;
        const char* found = std::strstr(text, args[0].str->text);
        RValue_SetReal(result, found ? double(found - text + 1) : 0.0);
        return;
    }
    const char* substring = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    RValue_SetReal(result, UTF8_IndexOf(substring, text) + 1);
}

// Positions start at 1, and both paths clamp alike. An index below 1 starts at the first character
// without shortening the count, so index 0 and count 2 on "abc" give "ab"; a negative count gives
// an empty string.
void F_StringCopy(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) {
        SetEmpty(result);
        return;
    }
    if (const int32_t ascii = AsciiLengthOf(args[0]); ascii >= 0) {
        SetAsciiPiece(result, args[0].str->text, ascii, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
        return;
    }
    const char* text = Argument_GetString(args, 0);
    SetOwnedText(result, String_CopyChars(text, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2)));
}

// A copy of one character: an index below 1 gives the first character, and one past the end gives
// an empty string.
void F_StringCharAt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) {
        SetEmpty(result);
        return;
    }
    if (const int32_t ascii = AsciiLengthOf(args[0]); ascii >= 0) {
        SetAsciiPiece(result, args[0].str->text, ascii, Argument_GetInt32(args, 1), 1);
        return;
    }
    const char* text = Argument_GetString(args, 0);
    SetOwnedText(result, String_CharAt(text, Argument_GetInt32(args, 1)));
}

void F_StringOrdAt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // The -1 remains for missing arguments and is also what both lookups return past the end. An
    // index below 1 reads the first character.
    RValue_SetReal(result, -1.0);
    if (argc < 2) return;
    if (const int32_t ascii = AsciiLengthOf(args[0]); ascii >= 0) {
        RValue_SetReal(result, String_OrdAtAscii(args[0].str->text, ascii, Argument_GetInt32(args, 1)));
        return;
    }
    const char* text = Argument_GetString(args, 0);
    RValue_SetReal(result, String_OrdAt(text, Argument_GetInt32(args, 1)));
}

void F_StringByteAt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2) return;
    const char* text = Argument_GetString(args, 0);
    const int64_t index = Argument_GetInt32(args, 1);
    const int64_t length = text ? int64_t(std::strlen(text)) : 0;
    // An empty text must leave before the clamp, which would otherwise read at offset 0 or -1.
    if (length == 0) return;
    // The 1-based index is clamped to the text: with 3 bytes, index 0 reads offset 0, index 2
    // reads offset 1 and index 5 reads offset 2.
    const int64_t at = index < 1 ? 0 : (index > length ? length - 1 : index - 1);
    // Read as unsigned so that bytes from 0x80 up come out as 128 to 255, not as negative numbers.
    RValue_SetReal(result, static_cast<uint8_t>(text[at]));
}

void F_StringSetByteAt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) {
        SetEmpty(result);
        return;
    }
    const char* text = Argument_GetString(args, 0);
    // Widened before the subtraction, which would overflow on the lowest 32-bit index.
    const int64_t at = int64_t(Argument_GetInt32(args, 1)) - 1;
    const int32_t byte = Argument_GetInt32(args, 2);
    // The change goes into a duplicate, because other values may share the argument's record. With
    // an index out of range the error is reported and the duplicate is returned unchanged.
    char* copy = String_Duplicate(text ? text : "");
    if (at < 0 || at >= int64_t(std::strlen(copy))) {
        Error_BuildReport("string_set_byte_at : index beyond end of string", 0);
    } else {
        // Writing byte 0 shortens the result, as SetOwnedText measures the text up to its first
        // zero.
        copy[at] = char(byte & 0xFF);
    }
    SetOwnedText(result, copy);
}

void F_StringDelete(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) {
        SetEmpty(result);
        return;
    }
    const char* text = Argument_GetString(args, 0);
    // The deletion works in place, so it needs a copy of its own; SetOwnedText measures the length
    // after the cut.
    char* copy = String_Duplicate(text ? text : "");
    UTF8_DeleteChars(copy, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    SetOwnedText(result, copy);
}

void F_StringInsert(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) {
        SetEmpty(result);
        return;
    }
    const char* substring = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    // The substring comes first in the arguments. Inserting "X" into "abc" at 2 gives "aXbc"; an
    // index below 1 inserts at the front, and one past the end appends.
    SetOwnedText(result, String_Insert(substring, text, Argument_GetInt32(args, 2)));
}

void F_StringLower(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    TextToText<String_Lower>(result, argc, args);
}
void F_StringUpper(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    TextToText<String_Upper>(result, argc, args);
}

void F_StringRepeat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) {
        SetEmpty(result);
        return;
    }
    const char* text = Argument_GetString(args, 0);
    const int32_t count = Argument_GetInt32(args, 1);
    char* repeated = String_Repeat(text, count);
    // Null means the result would exceed the text limit. A null text or a count of 0 or less comes
    // back as an empty string, so strlen below has a text to measure.
    if (!repeated) {
        SetEmpty(result);
        // The size is multiplied in 64 bits, since the refused length may not fit in 32: 100,000
        // bytes repeated 100,000 times make 10,000,000,000.
        Error_Fatal("string_repeat :: result of %lld bytes is longer than a string can be",
                    static_cast<long long>(std::strlen(text)) * count);
        return;
    }
    SetOwnedText(result, repeated);
}

void F_StringLetters(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    TextToText<Letters>(result, argc, args);
}
void F_StringDigits(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    TextToText<Digits>(result, argc, args);
}
void F_StringLettersDigits(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    TextToText<LettersDigits>(result, argc, args);
}

void F_StringReplace(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Replace<false>(result, argc, args); }
void F_StringReplaceAll(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Replace<true>(result, argc, args); }

void F_StringCount(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2) return;
    const char* substring = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    // Overlapping matches count, because the search resumes one character after each match starts:
    // "aa" occurs twice in "aaa", though F_StringReplaceAll would replace it once.
    RValue_SetReal(result, String_Count(substring, text));
}

void F_StringHashToNewline(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        SetEmpty(result);
        return;
    }
    if (args[0].Kind() == kKindString) {
        // Each "#" becomes a carriage return and a line feed unless a backslash stands right
        // before it; then both characters stay.
        SetOwnedText(result, String_HashToNewline(RValue_StringText(&args[0])));
        return;
    }
    char* text = nullptr;
    RValue_ToNewStringEx(&args[0], 1024, &text);
    SetOwnedText(result, String_HashToNewline(text));
    // String_HashToNewline builds a separate text for the result, so the converted one is freed
    // here, once it has been read.
    MemoryManager_Free(text);
}

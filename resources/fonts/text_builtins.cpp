// resources/fonts/text_builtins.cpp: the text built-ins: thin readers of their arguments over the text module.
#include "resources/fonts/text_builtins.h"

#include "core/argument_fetch.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_text.h"
#include "resources/fonts/text.h"

namespace {

// Splitting rewrites the text, so every routine works on a private copy and frees it.
class PrivateText {
public:
    // Takes ownership of the block, which must come from the memory manager because the destructor
    // returns it there.
    explicit PrivateText(char* copy) : text(copy) {}
    ~PrivateText() { MemoryManager_Free(text); }
    // A copied object would free the same block twice.
    PrivateText(const PrivateText&) = delete;
    PrivateText& operator=(const PrivateText&) = delete;
    // The pointer is fixed so the destructor frees the block it was given, while the characters
    // stay writable for the splitter.
    char* const text;
};

// Measuring takes a string argument as its text.
char* MeasuredText(const RValue* args) { return String_Duplicate(Argument_GetString(args, 0)); }

// Drawing takes any value (numbers become their text); the block starts at 1024 bytes.
char* DrawnText(const RValue* args) {
    char* text = nullptr;
    // In every drawing built-in the text is argument 2, after x and y.
    return RValue_ToNewStringEx(&args[2], 1024, &text);
}

// Keeps the bit pattern of a negative number: -1 becomes 0xFFFFFFFF.
uint32_t Colour(const RValue* args, int index) { return uint32_t(Argument_GetInt32(args, index)); }

}  // namespace

// An index that is not a font selects the default font instead of failing.
void F_DrawSetFont(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Text_SetFont(Argument_GetInt32(args, 0)); }

void F_DrawSetHalign(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Values outside 0..2 become 0, left.
    GR_Text_SetHAlign(Argument_GetInt32(args, 0));
}

void F_DrawSetValign(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Values outside 0..2 become 0, top.
    GR_Text_SetVAlign(Argument_GetInt32(args, 0));
}

void F_StringWidth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(MeasuredText(args));
    // The width of the widest line, so "a#bbb" outside layer mode measures as the wider of "a" and
    // "bbb".
    RValue_AssignReal(result, GR_Text_StringWidth(copy.text, -1));
}

void F_StringHeight(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(MeasuredText(args));
    // The first -1 is the separation (the font's height), the second turns wrapping off. An empty
    // text has no lines and measures 0.
    RValue_AssignReal(result, GR_Text_StringHeight(copy.text, -1, -1));
}

void F_StringWidthExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(MeasuredText(args));
    (void)Argument_GetInt32(args, 1);  // the separation does not change a width
    // The result can exceed the wrap width, because a word wider than it is kept whole on its own
    // line.
    RValue_AssignReal(result, GR_Text_StringWidth(copy.text, Argument_GetInt32(args, 2)));
}

void F_StringHeightExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(MeasuredText(args));
    // Separation comes before wrap. Three lines with separation 20 in a font 16 high give 16 + 2 *
    // 20 = 56.
    RValue_AssignReal(result,
                      GR_Text_StringHeight(copy.text, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2)));
}

void F_DrawText(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // No colour is passed: this form uses the current draw colour and alpha.
    GR_Text_Draw(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text, -1, -1);
}

void F_DrawTextExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // A wrap of 0 is not "no wrapping": no character fits, so a text that begins with a word draws
    // nothing. Only a negative wrap turns it off.
    GR_Text_Draw(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text, Argument_GetInt32(args, 3),
                 Argument_GetInt32(args, 4));
}

void F_DrawTextTransformed(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // Arguments 3 and 4 are the x and y scales, 5 the angle in degrees.
    GR_Text_DrawTransformed(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text, -1, -1,
                            Argument_GetFloat(args, 3), Argument_GetFloat(args, 4), Argument_GetFloat(args, 5));
}

void F_DrawTextExtTransformed(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // Wrapping happens before scaling: wrap 100 with x scale 2 allows lines about 200 wide on
    // screen.
    GR_Text_DrawTransformed(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text,
                            Argument_GetInt32(args, 3), Argument_GetInt32(args, 4), Argument_GetFloat(args, 5),
                            Argument_GetFloat(args, 6), Argument_GetFloat(args, 7));
}

void F_DrawTextColour(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // Four colours and then alpha, which replace the draw state's colour and alpha.
    GR_Text_DrawColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text, -1, -1, Colour(args, 3),
                       Colour(args, 4), Colour(args, 5), Colour(args, 6), Argument_GetFloat(args, 7));
}

void F_DrawTextTransformedColour(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // The scales and angle take 3 to 5, moving the colours to 6..9 and alpha to 10.
    GR_Text_DrawTransformedColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text, -1, -1,
                                  Argument_GetFloat(args, 3), Argument_GetFloat(args, 4), Argument_GetFloat(args, 5),
                                  Colour(args, 6), Colour(args, 7), Colour(args, 8), Colour(args, 9),
                                  Argument_GetFloat(args, 10));
}

void F_DrawTextExtColour(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    // Separation and wrap push the colours and alpha two places up from the plain colour form.
    GR_Text_DrawColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text, Argument_GetInt32(args, 3),
                       Argument_GetInt32(args, 4), Colour(args, 5), Colour(args, 6), Colour(args, 7), Colour(args, 8),
                       Argument_GetFloat(args, 9));
}

// Reads arguments 0 to 12 without looking at the argument count, so the caller must supply all 13.
void F_DrawTextExtTransformedColour(RValue*, CInstance*, CInstance*, int, RValue* args) {
    PrivateText copy(DrawnText(args));
    GR_Text_DrawTransformedColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), copy.text,
                                  Argument_GetInt32(args, 3), Argument_GetInt32(args, 4), Argument_GetFloat(args, 5),
                                  Argument_GetFloat(args, 6), Argument_GetFloat(args, 7), Colour(args, 8),
                                  Colour(args, 9), Colour(args, 10), Colour(args, 11), Argument_GetFloat(args, 12));
}

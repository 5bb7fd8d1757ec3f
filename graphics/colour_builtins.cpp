// graphics/colour_builtins.cpp: the draw colour and alpha, colour construction and decomposition, and
// the blend, colour-write and alpha-test built-ins.
#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "graphics/draw_builtins.h"
#include "graphics/draw_primitives.h"
#include "graphics/render_state.h"

namespace {

// Script-callable handlers for the draw colour, alpha, blending, colour writes and the alpha test.
// A handler converts its arguments by index, passes them to a graphics or colour helper or does
// the arithmetic itself, and stores a real in result; the setters finish through Done. Joining and
// splitting channels is plain integer arithmetic with red in the lowest byte, then green, then
// blue, while hue, saturation and value share one conversion in HsvByte. No state is kept here,
// and the argument count is not looked at, so the caller must supply as many arguments as a
// handler indexes.
uint32_t ColourArgument(RValue* args, int index) { return uint32_t(Argument_GetInt32(args, index)); }

// make_colour_hsv passes on only the low byte of each argument.
uint8_t LowByte(RValue* args, int index) { return uint8_t(Argument_GetInt32(args, index) & 0xFF); }

// Setters answer real 0.
void Done(RValue* result) { RValue_SetReal(result, 0); }

enum class HsvPart { Hue, Saturation, Value };

double HsvByte(RValue* args, HsvPart part) {
    uint8_t hsv[3];
    Colour_GetHSV(ColourArgument(args, 0), &hsv[0], &hsv[1], &hsv[2]);
    // The enum value is the index, so HsvPart has to keep the order in which Colour_GetHSV is
    // given its three outputs.
    return hsv[int(part)];
}

}  // namespace

void F_DrawSetColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_SetColour(ColourArgument(args, 0));
    Done(result);
}

void F_DrawSetAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_SetAlpha(Argument_GetFloat(args, 0));
    Done(result);
}

void F_DrawGetColour(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // The mask keeps the low 24 bits, so a stored 0xFF0000FF is answered as 255.
    RValue_SetReal(result, GR_Draw_GetColour() & 0xFFFFFFu);
}

void F_DrawGetAlpha(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, GR_Draw_GetAlpha()); }

// Out-of-range channels are not masked: make_colour_rgb(300, 0, 0) is 300. The sum wraps as a 32-bit
// integer, never overflowing a signed one.
void F_MakeColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Red counts 1, green 256 and blue 65536: (1, 2, 3) gives 1 + 512 + 196608 = 197121.
    const uint32_t sum = uint32_t(Argument_GetInt32(args, 0)) + uint32_t(Argument_GetInt32(args, 1)) * 256u +
                         uint32_t(Argument_GetInt32(args, 2)) * 65536u;
    // Going back through int32_t turns a sum with the top bit set into a negative real: a blue of
    // 32768 alone gives -2147483648.
    RValue_SetReal(result, int32_t(sum));
}

void F_MakeColourHsv(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, Colour_FromHSV(LowByte(args, 0), LowByte(args, 1), LowByte(args, 2)));
}

// C division and remainder: both keep the dividend's sign, so colour_get_red(-1) is -1.
void F_ColourGetRed(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, Argument_GetInt32(args, 0) % 256);
}

void F_ColourGetGreen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Dividing by 256 first drops red: 197121 / 256 is 770, and 770 % 256 is 2. The division
    // truncates towards zero, so -1 gives 0 here although its red is -1.
    RValue_SetReal(result, (Argument_GetInt32(args, 0) / 256) % 256);
}

void F_ColourGetBlue(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, (Argument_GetInt32(args, 0) / 65536) % 256);
}

void F_ColourGetHue(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, HsvByte(args, HsvPart::Hue));
}

void F_ColourGetSaturation(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, HsvByte(args, HsvPart::Saturation));
}

void F_ColourGetValue(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, HsvByte(args, HsvPart::Value));
}

void F_MergeColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, Colour_Merge(ColourArgument(args, 0), ColourArgument(args, 1), Argument_GetFloat(args, 2)));
}

void F_DrawSetBlendMode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_SetBlendMode(Argument_GetInt32(args, 0));
    Done(result);
}

void F_DrawSetBlendModeExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_SetBlendModeExt(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    Done(result);
}

void F_DrawSetColourWriteEnable(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_SetColourWrite(Argument_GetBool(args, 0), Argument_GetBool(args, 1), Argument_GetBool(args, 2),
                      Argument_GetBool(args, 3));
    Done(result);
}

void F_DrawSetAlphaTest(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_SetAlphaTest(Argument_GetBool(args, 0));
    Done(result);
}

void F_DrawSetAlphaTestRefValue(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The cast does no clamping, so -1 is handed on as 4294967295.
    GR_SetAlphaTestRef(uint32_t(Argument_GetInt32(args, 0)));
    Done(result);
}

void F_DrawGetAlphaTest(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, GR_GetAlphaTest() ? 1.0 : 0.0);
}

void F_DrawGetAlphaTestRefValue(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, GR_GetAlphaTestRef());
}

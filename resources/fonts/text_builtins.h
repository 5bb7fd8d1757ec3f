// resources/fonts/text_builtins.h: the script built-ins of the text module: font and alignment setters,
// string measurement and the draw_text family. Registered by the graphics family's table.
#pragma once

struct RValue;
class CInstance;

void F_DrawSetFont(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetHalign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetValign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringWidthExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHeightExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextTransformed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExtTransformed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Each *Colour routine serves both the "colour" and the "color" name.
void F_DrawTextColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextTransformedColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExtColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExtTransformedColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

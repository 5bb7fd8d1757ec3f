// resources/fonts/font_builtins.h: the font_* built-ins, registered with the resource family.
#pragma once

// Declares the font functions that scripts call, all with one signature so that they can be
// registered alike. Inputs arrive in args by position and the answer goes to result. The
// implementations ignore self, other and argc, so the arguments a function reads must be there
// before it is called.
struct RValue;
class CInstance;

void F_FontExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetFontName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetBold(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetItalic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetLast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Leaves result untouched, as F_FontSetDynamicTextureSize does.
void F_FontAddEnableAA(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontAddGetEnableAA(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads six arguments.
void F_FontAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontAddSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontAddSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives 1 or 0. A missing font is reported but does not stop the call; a missing sprite does.
void F_FontReplaceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontReplaceSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives 0, with a report, for an index without a font.
void F_FontDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontSetDynamicTextureSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetDynamicTextureSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// resources/background_builtins.h: the background_* built-ins, registered with the resource family.
#pragma once

// Declares the script-callable background functions, which share one signature so that they can be
// registered alike. Arguments arrive in args, and a value for the script goes out through result.
// The definitions use neither self nor other, and read argc only where a trailing preload argument
// may be left out.
struct RValue;
class CInstance;

void F_BackgroundExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetTransparent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetSmooth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetPreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Writes nothing to result, and neither do F_BackgroundAssign and F_BackgroundSave.
void F_BackgroundSetAlphaFromBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateFromScreen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateFromSurface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateGradient(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAddAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives -1 without reading args, as does F_BackgroundReplaceBackground.
void F_BackgroundAddBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundReplaceBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundReplaceAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Result is 1 on success, else 0. Other backgrounds keep their indices, since the slot is emptied
// and not removed.
void F_BackgroundDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Result is the new index, or -1 when the source does not exist.
void F_BackgroundDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

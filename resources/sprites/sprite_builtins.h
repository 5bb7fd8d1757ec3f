// resources/sprites/sprite_builtins.h: the sprite_* built-ins and the texture cache stubs, registered with the resource family.
#pragma once

// Declares the built-in functions a script calls to work on sprites, all with one signature so
// they can be registered alike. The answer goes into result, the arguments come from args, and
// argc says how many were passed. The definitions do not use self or other, and only the replace
// and add-frame functions look at argc. Forward declarations are enough here because RValue and
// CInstance appear only as pointers.
struct RValue;
class CInstance;

void F_SpriteExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The one getter that answers with a string; the others give a real.
void F_SpriteGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetTransparent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetSmooth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetPreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetXOffset(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetYOffset(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxMode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxLeft(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxRight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxTop(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxBottom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetPrecise(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Also prints a console line when the sprite is missing, besides answering -1.
void F_SpriteGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetSpeedType(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Accepts exactly 7 or 9 arguments; any other count answers -1.
void F_SpriteReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAddAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteReplaceAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// This and F_SpriteReplaceSprite only print that they are unsupported and answer -1.
void F_SpriteAddSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteReplaceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns the new sprite's index even when the grab yields no picture, leaving that sprite empty.
void F_SpriteCreateFromScreen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteCreateFromSurface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Leaves result untouched, so success cannot be read from it; the same holds for
// F_SpriteAddFromSurface.
void F_SpriteAddFromScreen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAddFromSurface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Changes the first sprite and leaves the second alone.
void F_SpriteMerge(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetAlphaFromSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Lays the frames side by side, left to right, in one PNG.
void F_SpriteSaveStrip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// From here to F_SpriteSetSpeed the functions change the sprite in place and write nothing to
// result; a missing sprite is left without an error report.
void F_SpriteCollisionMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetOffset(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetBboxMode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetBbox(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetPrecise(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Does nothing but answer 0, whatever arguments it is given.
void F_TextureCacheNothing(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// room/background_draw_builtins.h: the draw_background family; in layer mode the index names a sprite
// whose frame 0 is drawn the same way.
#pragma once

#include "core/builtin_registry.h"

// Declares drawing calls that all take argument 0 as the image's index and read the rest by fixed
// position. This text is reported when that index finds nothing, and the call then draws nothing.
constexpr char kNoBackgroundToDraw[] = "Trying to draw non-existing background.";

void F_DrawBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Ext forms take colour and alpha from the arguments.
void F_DrawBackgroundExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundStretched(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundStretchedExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundPart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundPartExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the longest list, up to argument 14, with four separate colours.
void F_DrawBackgroundGeneral(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundTiled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundTiledExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// resources/sprites/sprite_builtins.cpp: the sprite_* built-ins: reading, creating, changing and saving sprites.
#include "resources/sprites/sprite_builtins.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/rvalue.h"
#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"
#include "graphics/pixel_readback.h"
#include "graphics/images/png_writer.h"
#include "graphics/surface.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Script functions that read, build, change and save sprites. They take arguments from args by
// position, find the sprite by index in the sprite table, and leave the real work to CSprite or
// the table's functions. Getters share one template that answers -1 for a missing sprite, while
// setters of origin, box or precision finish by marking the sprite's instances dirty. Pictures
// grabbed from the screen or a surface, or made from frames, are owned here and deleted once
// copied or written to disk. Several argument layouts depend on the game's format number, tested
// by the predicate below.
bool OlderFormat() { return GameFormatNumber < kGameFormatNumber; }

// A number argument is true above 0, compared as the integer fetched.
bool Flag(const RValue* args, int i) { return Argument_GetInt32(args, i) > 0; }

// Older data registers two of these with fewer arguments than they read: what was not passed is false.
bool FlagIfPassed(int argc, const RValue* args, int i) { return i < argc && Flag(args, i); }

// Null when the index names no sprite, so callers test the pointer first. Merging and copying
// alpha pass i = 1 to reach their source sprite.
CSprite* SpriteArgument(const RValue* args, int i = 0) { return Sprite_Get(Argument_GetInt32(args, i)); }

// Callers return explicitly after a kind refusal, so the refused operation is not carried out.
void Report(const char* text) { Error_BuildReport(text, 0); }

// The getters' shape: the field, or -1 when the sprite is missing.
template <typename Field>
void GetOr(RValue* result, const RValue* args, Field field) {
    // The lookup happens once, and field runs only on a sprite that was found, so the lambdas need
    // no null check.
    const CSprite* s = SpriteArgument(args);
    // A field that really holds -1, such as an origin of -1, reads the same as a missing sprite;
    // F_SpriteExists tells the two apart.
    RValue_AssignReal(result, s ? double(field(*s)) : -1.0);
}

// The picture is the caller's; the sprite keeps copies of its pixels.
void AppendGrab(CSprite* sprite, IBitmap* picture, bool removeBackground, bool smooth) {
    // A grab that gave no picture adds no frame, and the sprite stays as it was.
    if (!picture) return;
    // The last argument is the inverse of removeBackground, the same pairing the newer-format
    // create functions pass as keepAlpha.
    sprite->AddFrameFromBitmap(picture, removeBackground, smooth, !removeBackground);
    delete picture;
}

// The index must name a live sprite, because the lookup is used without a null test; both callers
// pass the one Sprite_AddEmpty has just returned.
void FillFromGrab(int32_t index, IBitmap* picture, bool precise, bool transparent, bool smooth, bool preload,
                  int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
    // Without a picture the new sprite stays empty, although its index is already in the script's
    // result.
    if (!picture) return;
    Sprite_Get(index)->CreateFromBitmap(picture, precise, transparent, smooth, preload, xOrigin, yOrigin, keepAlpha);
    delete picture;
}

// Written at the picture's own size: a frame that differs from the sprite's size is never over-read.
void WritePicture(const char* name, IBitmap* picture) {
    int32_t pitch = 0;
    // The file is written while the picture is locked, and Unlock gets back the pointer Lock
    // returned. The caller still owns the picture afterwards and deletes it.
    uint8_t* pixels = picture->Lock(0, nullptr, &pitch);
    write_png_file(name, pixels, picture->GetWidth(), picture->GetHeight());
    picture->Unlock(pixels);
}

}  // namespace

// ---- Getters ------------------------------------------------------------------------------------

void F_SpriteExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Answers 0 for a missing sprite, not the -1 of the other getters.
    RValue_AssignReal(result, Sprite_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

// There is no missing-sprite branch here: the index goes straight to Sprite_GetName and its answer
// becomes the result.
void F_SpriteGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, Sprite_GetName(Argument_GetInt32(args, 0)));
}

// A skeleton sprite answers with the fixed kSkeletonFrameCount whatever its frameCount field
// holds.
void F_SpriteGetNumber(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.kind == kSpriteKindSkeleton ? kSkeletonFrameCount : s.frameCount; });
}

// This is the sprite's own width; a single frame's bitmap may differ from it, which is why the
// strip writer clips each frame.
void F_SpriteGetWidth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.width; });
}

void F_SpriteGetHeight(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.height; });
}

// Gives three possible answers: 1 or 0 for the flag, -1 for no sprite. The smooth, preload and
// precise getters follow the same pattern.
void F_SpriteGetTransparent(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.transparent ? 1 : 0; });
}

void F_SpriteGetSmooth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.smooth ? 1 : 0; });
}

void F_SpriteGetPreload(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.preload ? 1 : 0; });
}

void F_SpriteGetXOffset(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.xOrigin; });
}

void F_SpriteGetYOffset(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.yOrigin; });
}

void F_SpriteGetBboxMode(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.bboxMode; });
}

// The loader has already sorted the entry's left, right, bottom, top words into this rectangle, so
// the four edge getters read their field by name.
void F_SpriteGetBboxLeft(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.bbox.left; });
}

void F_SpriteGetBboxRight(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.bbox.right; });
}

void F_SpriteGetBboxTop(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.bbox.top; });
}

void F_SpriteGetBboxBottom(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.bbox.bottom; });
}

// A sprite loaded with the rotated box collision kind reads 0 here, since the loader keeps that
// kind in a separate flag.
void F_SpriteGetPrecise(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, [](const CSprite& s) { return s.precise ? 1 : 0; });
}

// Written out without GetOr because the console message needs the index as well as the sprite.
void F_SpriteGetSpeed(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    const CSprite* s = Sprite_Get(index);
    if (!s) DebugConsole->Output("Sprite id %d not found\n", index);
    RValue_AssignReal(result, s ? double(s->playbackSpeed) : -1.0);
}

// Speed and speed type belong together: F_SpriteSetSpeed stores both, and the loader reads both
// from the extended header in LayerMode.
void F_SpriteGetSpeedType(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    const CSprite* s = Sprite_Get(index);
    if (!s) DebugConsole->Output("Sprite id %d not found\n", index);
    RValue_AssignReal(result, s ? double(s->playbackSpeedType) : -1.0);
}

// ---- Creation and replacement -------------------------------------------------------------------

void F_SpriteAdd(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The failure value goes in first and is replaced by whatever index Sprite_Add returns.
    RValue_AssignReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    const int32_t frames = Argument_GetInt32(args, 1);
    int32_t index;
    // The older layout has four flags at 2 to 5 and two integers at 6 and 7. The newer one has
    // flags at 2 and 3 and the integers at 4 and 5, with false for the flags it lacks: (name, 4,
    // 1, 0, 16, 16) becomes Sprite_Add(name, 4, false, true, false, false, 16, 16).
    if (OlderFormat()) {
        index = Sprite_Add(name, frames, Flag(args, 2), Flag(args, 3), Flag(args, 4), Flag(args, 5),
                           Argument_GetInt32(args, 6), Argument_GetInt32(args, 7));
    } else {
        index = Sprite_Add(name, frames, false, Flag(args, 2), Flag(args, 3), false, Argument_GetInt32(args, 4),
                           Argument_GetInt32(args, 5));
    }
    RValue_AssignReal(result, index);
}

void F_SpriteReplace(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    // Here the argument count, not the game format, picks the layout. A missing sprite or any
    // count but 7 or 9 is refused before anything is replaced.
    if (!Sprite_Get(index) || (argc != 7 && argc != 9)) {
        RValue_AssignReal(result, -1.0);
        return;
    }
    const char* name = Argument_GetString(args, 1);
    const int32_t frames = Argument_GetInt32(args, 2);
    bool ok;
    if (argc == 9) {
        ok = Sprite_Replace(index, name, frames, Flag(args, 3), Flag(args, 4), Flag(args, 5), Flag(args, 6),
                            Argument_GetInt32(args, 7), Argument_GetInt32(args, 8));
    } else {
        // The two flags absent from the short form are filled in as true, whereas F_SpriteAdd
        // fills its absent ones with false.
        ok = Sprite_Replace(index, name, frames, true, Flag(args, 3), Flag(args, 4), true, Argument_GetInt32(args, 5),
                            Argument_GetInt32(args, 6));
    }
    // 0 means the replacement failed; -1 above means it was never tried.
    RValue_AssignReal(result, ok ? 1.0 : 0.0);
}

// Has one layout for all game formats. Argument 3 goes through Argument_GetBool and argument 2
// through Flag, so the two need not follow the same rule for what counts as true.
void F_SpriteAddAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Sprite_AddAlpha(Argument_GetString(args, 0), Argument_GetInt32(args, 1), Flag(args, 2),
                                              Argument_GetBool(args, 3), Argument_GetInt32(args, 4),
                                              Argument_GetInt32(args, 5)));
}

void F_SpriteReplaceAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const int32_t index = Argument_GetInt32(args, 0);
    // The index is checked before the file name and the rest are fetched, so a missing sprite
    // costs no file access.
    if (!Sprite_Get(index)) return;
    Sprite_ReplaceAlpha(index, Argument_GetString(args, 1), Argument_GetInt32(args, 2), Flag(args, 3), Flag(args, 4),
                        Argument_GetInt32(args, 5), Argument_GetInt32(args, 6));
}

// Reads no arguments and creates nothing: the script gets -1 and the console a message.
void F_SpriteAddSprite(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, -1.0);
    DebugConsole->Output("unsupported function");
}

void F_SpriteReplaceSprite(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, -1.0);
    DebugConsole->Output("unsupported function");
}

void F_SpriteCreateFromScreen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The sprite is created before the grab and its index returned at once; the pixels are filled
    // in afterwards.
    const int32_t index = Sprite_AddEmpty();
    RValue_AssignReal(result, index);
    IBitmap* picture = GR_GrabScreen(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                     Argument_GetInt32(args, 2), Argument_GetInt32(args, 3));
    // The older layout spells out four flags at 4 to 7 and the origin at 8 and 9, and keeps no
    // alpha.
    if (OlderFormat()) {
        FillFromGrab(index, picture, Flag(args, 4), Flag(args, 5), Flag(args, 6), Flag(args, 7),
                     Argument_GetInt32(args, 8), Argument_GetInt32(args, 9), false);
    } else {
        // One flag drives two opposite settings: 1 gives transparent = true and keepAlpha = false,
        // 0 gives the reverse. Precise and preload are fixed at true.
        const bool removeBackground = Flag(args, 4);
        FillFromGrab(index, picture, true, removeBackground, Flag(args, 5), true, Argument_GetInt32(args, 6),
                     Argument_GetInt32(args, 7), !removeBackground);
    }
}

void F_SpriteCreateFromSurface(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Sprite_AddEmpty();
    RValue_AssignReal(result, index);
    // The grab takes five arguments, one more than the screen version, so every later argument
    // sits one place further along.
    IBitmap* picture = Surface_GrabRect(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                        Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                                        Argument_GetInt32(args, 4));
    if (OlderFormat()) {
        // Unlike the screen version, the older layout keeps alpha here whatever the transparent
        // flag says.
        FillFromGrab(index, picture, Flag(args, 5), Flag(args, 6), Flag(args, 7), Flag(args, 8),
                     Argument_GetInt32(args, 9), Argument_GetInt32(args, 10), true);
    } else {
        const bool removeBackground = Flag(args, 5);
        // Preload is fixed at false here, where the screen version passes true.
        FillFromGrab(index, picture, true, removeBackground, Flag(args, 6), false, Argument_GetInt32(args, 7),
                     Argument_GetInt32(args, 8), !removeBackground);
    }
}

void F_SpriteAddFromScreen(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    CSprite* s = SpriteArgument(args);
    if (!s) return;
    // The test refuses every kind but bitmap, so skeleton sprites end up here too, despite the
    // wording of the message.
    if (s->kind != kSpriteKindBitmap) {
        Report("sprite_add_from_screen: not supported with vector sprites");
        return;
    }
    IBitmap* picture = GR_GrabScreen(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                                     Argument_GetInt32(args, 3), Argument_GetInt32(args, 4));
    // With only five arguments passed, indexes 5 and 6 fail the argc test and both flags are
    // false: the background stays and AddFrameFromBitmap gets true as its last argument.
    AppendGrab(s, picture, FlagIfPassed(argc, args, 5), FlagIfPassed(argc, args, 6));
}

void F_SpriteAddFromSurface(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    CSprite* s = SpriteArgument(args);
    if (!s) return;
    if (s->kind != kSpriteKindBitmap) {
        Report("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // Sprites read from the game data are given texture page entries by the loader, not bitmaps,
    // so there is no bitmap list to append to until the sprite has been duplicated.
    if (s->bitmapCount == 0 || !s->bitmaps) {
        Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    IBitmap* picture = Surface_GrabRect(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                                        Argument_GetInt32(args, 3), Argument_GetInt32(args, 4),
                                        Argument_GetInt32(args, 5));
    AppendGrab(s, picture, FlagIfPassed(argc, args, 6), FlagIfPassed(argc, args, 7));
}

void F_SpriteDuplicate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    // The pointer serves only the checks; the copy itself is made by index.
    const CSprite* s = Sprite_Get(index);
    if (!s) {
        RValue_AssignReal(result, -1.0);
        return;
    }
    if (s->kind == kSpriteKindVector) {
        Report("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (s->kind == kSpriteKindSkeleton) {
        Report("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    RValue_AssignReal(result, Sprite_Duplicate(index));
}

namespace {

// The kind refusals shared by assign and merge, in their order; true when one was reported.
bool RefuseKinds(const char* routine, const CSprite& dest, const CSprite& source) {
    // The longest message, sprite_assign with a skeleton destination, is 97 characters, so it
    // fits; snprintf would cut anything longer.
    char text[160];
    const char* vector = "not supported for vector sprites";
    const char* skeleton = "not supported for skeleton based sprites";
    const char* which = nullptr;
    const char* what = nullptr;
    // Vector checks on both sprites come before the skeleton ones, and only the first match is
    // reported. A skeleton destination with a vector source is therefore refused for its vector
    // source.
    if (dest.kind == kSpriteKindVector) which = "destination sprite is a vector sprite", what = vector;
    else if (source.kind == kSpriteKindVector) which = "source sprite is a vector sprite", what = vector;
    else if (dest.kind == kSpriteKindSkeleton) which = "destination sprite is a skeleton sprite", what = skeleton;
    else if (source.kind == kSpriteKindSkeleton) which = "source sprite is a skeleton sprite", what = skeleton;
    if (!which) return false;
    std::snprintf(text, sizeof text, "%s: %s - %s", routine, what, which);
    Report(text);
    return true;
}

}  // namespace

void F_SpriteAssign(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0), source = Argument_GetInt32(args, 1);
    const CSprite* d = Sprite_Get(index);
    const CSprite* s = Sprite_Get(source);
    // Both sprites must exist before RefuseKinds, which takes references.
    if (!d || !s) {
        Report("Cannot assign to or from non-existing sprite");
        return;
    }
    if (RefuseKinds("sprite_assign", *d, *s)) return;
    // Sprite_Assign can still fail after the kinds pass, and that gets its own report.
    if (!Sprite_Assign(index, source)) Report("Error assigning a sprite.");
}

void F_SpriteMerge(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CSprite* d = SpriteArgument(args, 0);
    const CSprite* s = SpriteArgument(args, 1);
    if (!d || !s) {
        Report("Cannot merge to or from non-existing sprite");
        return;
    }
    if (RefuseKinds("sprite_merge", *d, *s)) return;
    // Only the destination changes; the source is passed as const.
    d->Merge(*s);
}

void F_SpriteSetAlphaFromSprite(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CSprite* d = SpriteArgument(args, 0);
    const CSprite* s = SpriteArgument(args, 1);
    // A missing sprite is ignored silently here, where assign and merge report it.
    if (!d || !s) return;
    if (d->kind != kSpriteKindBitmap) {
        Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (s->kind != kSpriteKindBitmap) {
        Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
               "from is a vector sprite");
        return;
    }
    d->SetAlphaFromSprite(*s);
}

void F_SpriteDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    // A missing sprite gives -1, a deletion that failed gives 0.
    if (!Sprite_Get(index)) {
        RValue_AssignReal(result, -1.0);
        return;
    }
    RValue_AssignReal(result, Sprite_Delete(index) ? 1.0 : 0.0);
}

// ---- Saving ---------------------------------------------------------------------------------------

void F_SpriteSave(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* s = SpriteArgument(args);
    if (!s) return;
    if (s->kind != kSpriteKindBitmap) {
        Report("sprite_save: not supported for vector sprites");
        return;
    }
    const int32_t frame = Argument_GetInt32(args, 1);
    const char* name = Argument_GetString(args, 2);
    // The frame number is handed on without clamping; a null picture is answered with a console
    // line, not an error report.
    IBitmap* picture = s->FrameToTBitmap(frame);
    if (!picture) {
        DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    WritePicture(name, picture);
    delete picture;
}

void F_SpriteSaveStrip(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* s = SpriteArgument(args);
    const char* name = Argument_GetString(args, 1);
    if (!s || !name) return;
    if (s->kind != kSpriteKindBitmap) {
        Report("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (s->frameCount < 1) return;
    const int32_t width = s->width, height = s->height;
    // The strip width is multiplied in 64 bits because the 32-bit product below would overflow:
    // 70000 pixels by 40000 frames is 2800000000, above INT32_MAX, and is refused.
    if (width < 1 || height < 1 || int64_t(width) * s->frameCount > INT32_MAX) return;
    CBitmap32 strip(width * s->frameCount, height, 0);
    // The copy loop computes offsets from these sizes, so a strip that was not allocated at
    // exactly the requested size must not reach it.
    if (!strip.IsValid() || strip.GetWidth() != width * s->frameCount || strip.GetHeight() != height) return;
    uint32_t* out = strip.GetPixels().data;
    const int32_t stripWidth = strip.GetWidth();
    for (int32_t f = 0; f < s->frameCount; ++f) {
        // bitmapCount can be lower than frameCount, and the list can be null, so the slot is
        // checked before it is read.
        const CBitmap32* frame = (s->bitmaps && f < s->bitmapCount) ? s->bitmaps[f] : nullptr;
        if (!frame || !frame->IsValid()) {
            DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            // One missing frame abandons the whole strip, and no file is written.
            return;
        }
        // A frame smaller than the sprite leaves black around it; a larger one is cut.
        const int32_t w = frame->GetWidth() < width ? frame->GetWidth() : width;
        const int32_t h = frame->GetHeight() < height ? frame->GetHeight() : height;
        const uint32_t* in = frame->GetPixels().data;
        // Rows are copied one by one because strip and frame have different row lengths. With
        // width 32 and 4 frames a strip row is 128 pixels, so row 1 of frame 2 starts at 1 * 128 +
        // 2 * 32 = 192.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(out + size_t(y) * stripWidth + size_t(f) * width, in + size_t(y) * frame->GetWidth(),
                        sizeof(uint32_t) * size_t(w));
    }
    IBitmap* picture = strip.ToTBitmap();
    if (!picture) return;
    WritePicture(name, picture);
    delete picture;
}

// ---- Collision and bounding box -----------------------------------------------------------------

void F_SpriteCollisionMask(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CSprite* s = SpriteArgument(args);
    // A sprite without frames has nothing to build a mask from.
    if (!s || s->frameCount <= 0) return;
    if (s->kind != kSpriteKindBitmap) {
        Report("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    const SpriteRect box = {Argument_GetInt32(args, 3), Argument_GetInt32(args, 4), Argument_GetInt32(args, 5),
                            Argument_GetInt32(args, 6)};
    // Precise is switched on before the masks are built, whichever shape the arguments ask for.
    s->precise = true;
    // The cast turns a negative argument 8 into a large unsigned value: -1 becomes 4294967295.
    s->CollisionMask(Flag(args, 1), Argument_GetInt32(args, 2), box, Argument_GetInt32(args, 7),
                     uint32_t(Argument_GetInt32(args, 8)));
}

void F_SpriteSetOffset(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    s->xOrigin = Argument_GetInt32(args, 1);
    s->yOrigin = Argument_GetInt32(args, 2);
    // Comes after both writes, so anything refreshed because of the mark sees the new origin.
    Sprite_MarkInstancesDirty(index);
}

void F_SpriteSetBboxMode(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    // The mode is passed on unchecked; CSprite decides what to do with it.
    s->SetBoundingBoxMode(Argument_GetInt32(args, 1));
    Sprite_MarkInstancesDirty(index);
}

void F_SpriteSetBbox(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    // The four values go in script order, with no sorting or range check here.
    s->SetBoundingBox(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                      Argument_GetInt32(args, 4));
    Sprite_MarkInstancesDirty(index);
}

void F_SpriteSetPrecise(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    const bool precise = Flag(args, 1);
    // Only switching on is restricted: a sprite that is not a bitmap needs masks already present,
    // while switching off passes for every kind.
    if (precise && s->kind != kSpriteKindBitmap && s->maskCount == 0) {
        Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
        return;
    }
    s->SetPrecise(precise);
    Sprite_MarkInstancesDirty(index);
}

void F_SpriteSetSpeed(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) {
        DebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    // Both fields are stored as given, and instances are not marked dirty as they are by the
    // origin and box setters.
    s->playbackSpeed = Argument_GetFloat(args, 1);
    s->playbackSpeedType = Argument_GetInt32(args, 2);
}

// The texture cache is not sized by scripts here.
void F_TextureCacheNothing(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 0.0); }

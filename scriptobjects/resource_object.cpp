// scriptobjects/resource_object.cpp: the "resource" object, filled from every asset table in a fixed order of kinds.
#include "scriptobjects/resource_object.h"

#include "core/current_object_stack.h"
#include "core/object_base.h"
#include "core/script.h"
#include "graphics/shader.h"
#include "resources/background_table.h"
#include "resources/fonts/font_table.h"
#include "resources/path_table.h"
#include "resources/sprites/sprite_table.h"
#include "room/room_table.h"
#include "scriptobjects/object_model.h"
#include "sound/audio_sound.h"
#include "sound/legacy_sound_table.h"
#include "world/object_names.h"
#include "world/object_table.h"
#include "world/timeline_table.h"

namespace {

// Builds the "resource" property of the global script object: a plain object that maps asset names
// to their indices, stored as reals. Each kind of asset supplies a count routine and a name
// routine, and one loop walks the rows of kKinds, so a new kind needs only a name wrapper and a
// row. The wrappers test that an asset exists before they ask for its name and give null for a
// hole, which the loop skips. The object is filled completely before it is attached to the global
// object.
struct AssetKind {
    int32_t (*count)();
    // The name of an existing asset, null when the index holds none.
    const char* (*name)(int32_t index);
};

const char* ObjectName(int32_t i) { return Object_Exists(i) ? Object_GetName(i) : nullptr; }
const char* SpriteName(int32_t i) { return Sprite_Exists(i) ? Sprite_GetName(i) : nullptr; }
const char* SoundName(int32_t i) { return Sound_Exists(i) ? Sound_GetName(i) : nullptr; }
const char* AudioName(int32_t i) { return Audio_GetAsset(i) ? Audio_GetSoundName(i) : nullptr; }
const char* BackgroundName(int32_t i) { return Background_Exists(i) ? Background_GetName(i) : nullptr; }
const char* PathName(int32_t i) { return Path_Exists(i) ? Path_GetName(i) : nullptr; }
const char* FontName(int32_t i) { return Font_Exists(i) ? Font_GetName(i) : nullptr; }
const char* TimeLineName(int32_t i) { return TimeLine_Exists(i) ? TimeLine_GetName(i) : nullptr; }
const char* ScriptName(int32_t i) { return Script_IsValid(i) ? Script_NameOf(i) : nullptr; }
const char* RoomName(int32_t i) { return Room_Exists(i) ? Room_GetName(i) : nullptr; }
const char* ShaderName(int32_t i) { return Shader_Exists(i) ? Shader_Get(i)->name : nullptr; }

// The order decides which index a name shared by two kinds maps to: the later kind's.
constexpr AssetKind kKinds[] = {
    {Object_Count, ObjectName},         {Sprite_Count, SpriteName}, {Sound_Count, SoundName},
    {Audio_GetSoundCount, AudioName},   {Background_Count, BackgroundName}, {Path_Count, PathName},
    {Font_Count, FontName},             {TimeLine_Count, TimeLineName},     {Script_Count, ScriptName},
    {Room_Count, RoomName},             {Shader_Count, ShaderName},
};

}  // namespace

void JS_CreateResourceObject() {
    VxObjectBase* global = GlobalScriptObject;
    // Without a global object there is nothing to attach to, so no "resource" object is created
    // either.
    if (!global) return;
    VxObjectBase* resources = JS_NewPlainObject();
    {
        // The braces end this guard before the one for the global object starts, so the two do not
        // overlap.
        CurrentObjectGuard owner(resources);
        for (const AssetKind& kind : kKinds) {
            // The count bounds the index, not the number of names found: with a count of 3,
            // indices 0, 1 and 2 are asked for, even when 1 is a hole.
            const int32_t count = kind.count();
            for (int32_t i = 0; i < count; ++i) {
                const char* name = kind.name(i);
                if (name) resources->AddRealProperty(name, double(i), kAttrEnumerable);
            }
        }
    }
    CurrentObjectGuard owner(global);
    global->AddObjectProperty("resource", resources, kAttrEnumerable);
}

// room/instance_commands.h: creating, destroying, changing, counting and (de)activating the current room's instances.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// Destroyed instances the collision pass has not seen yet.
extern int32_t Instance_ChangeCount;

std::string Command_MessageWithNumber(const char* text, int64_t number);

// Each creator runs PreCreate then Create on the new instance; null when the object is unknown
// (reported) or no room is running.
CInstance* Instance_Create(int32_t object, float x, float y);
CInstance* Instance_CreateDepth(int32_t object, float x, float y, float depth);
// On a layer of the current room: an unknown id only says so on the console; an unknown name
// (case-insensitive) is a fatal error.
CInstance* Instance_CreateOnLayer(int32_t object, float x, float y, int32_t layerId);
CInstance* Instance_CreateOnNamedLayer(int32_t object, float x, float y, const char* layerName);
// The compiled game's form: the new id, -1 when none.
int32_t Instance_CreateAt(float x, float y, int32_t object);
// The result of the built-ins that hand out the instance itself: with script objects on the
// instance as an object value (null when none), otherwise its id as a real (`none` when none).
void Instance_SetResult(RValue* result, CInstance* instance, double none);
// Destroy then Clean Up, once per instance however often it is asked.
void Instance_Destroy(CInstance* instance);
void Instance_DestroyMatching(CInstance* self, CInstance* other, int32_t target, bool performEvents);
void Instance_DestroyFromArgs(CInstance* self, CInstance* other, int argc, RValue* args);
void Instance_Change(CInstance* instance, int32_t object, bool performEvents);
void Instance_SetSprite(CInstance* instance, int32_t sprite);
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
int32_t Instance_ExistsByCount(CInstance* self, CInstance* other, int32_t target);
// Live instances a target names; an object's pending changes into it count too.
int32_t Instance_Number(int32_t target);
void Position_Destroy(float x, float y);
void Position_Change(float x, float y, int32_t object, bool performEvents);

// Activation. Flags change at once; the room's lists follow when the frame step applies them.
void Instance_DeactivateAll(CInstance* self, bool notMe);
void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notMe);
// Ids or object indices in each array's first row; a value that is not an array matches nothing.
void Instance_DeactivateRegionSpecial(CInstance* self, float left, float top, float width, float height,
                                      bool inside, bool notMe, const RValue& keep, const RValue& deactivate);
void Instance_ActivateAll();
void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);

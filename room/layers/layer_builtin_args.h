// room/layers/layer_builtin_args.h: what every layer built-in shares: the result default with the wrong-count report, and a layer or element named by an argument.
#pragma once

#include <cstdio>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "room/layers/layers.h"

// Sets the result to its default; a wrong count is reported with the given text and leaves it there.
inline bool LayerArgs_Start(RValue* result, bool countOk, const char* wrongCount, double initial = -1.0) {
    RValue_AssignReal(result, initial);
    if (countOk) return true;
    Error_Display(wrongCount, false);
    return false;
}

// True (and reported) when the count is wrong; the text is the name followed by "() - wrong number of arguments".
inline bool LayerArgs_WrongCount(RValue* result, int argc, int wanted, const char* name, double initial = -1.0) {
    char text[128];
    std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
    return !LayerArgs_Start(result, argc == wanted, text, initial);
}

// A layer of the room named by a string argument (by name) or any other (by id); null without a room.
inline CLayer* LayerArgs_Layer(CRoom* room, const RValue* args, int index) {
    if (!room) return nullptr;
    if (args[index].Kind() == kKindString) return Layer_FindByName(room, Argument_GetString(args, index));
    return Layer_FindById(room, Argument_GetInt32(args, index));
}

// The target room's element with the id in that argument when it is of that type.
inline CLayerElement* LayerArgs_Element(const RValue* args, int index, int32_t type, CLayer** outLayer = nullptr) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    CLayerElement* e = Layer_GetElement(room, Argument_GetInt32(args, index), outLayer);
    return e && e->type == type ? e : nullptr;
}

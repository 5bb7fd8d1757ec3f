// game/units/obj_music.cpp: the music that follows the room: the menu track on the menu screens, the game track in levels.
#include <cstring>

#include "game/unit_support.h"
#include "game/units.h"

namespace mincery {

namespace {

UnitValue MusicCreateValue, MusicRoomStartValue;

constexpr const char* kMenuRooms[] = {"rm_menu", "rm_options", "rm_levelselect", "rm_explain"};

bool IsPlaying(CInstance* self, CInstance* other, Sound sound) {
    Real index(sound);
    Temp playing;
    Call(self, other, playing, f_audio_is_playing, {index});
    return Truth(playing);
}

// Stops the other track when it plays, then starts this one looping unless it already plays.
void Switch(CInstance* self, CInstance* other, Sound stop, Sound play) {
    if (IsPlaying(self, other, stop)) {
        Real index(stop);
        CallDiscard(self, other, MusicRoomStartValue, f_audio_stop_sound, {index});
    }
    if (!IsPlaying(self, other, play)) {
        Real index(play), priority(100), loop(1);
        CallDiscard(self, other, MusicRoomStartValue, f_audio_play_sound, {index, priority, loop});
    }
}

}  // namespace

void quill_Object_obj_music_Create_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_music_Create_0", 1);
    Real group(1);
    CallDiscard(self, other, MusicCreateValue, f_audio_group_load, {group});
}

void quill_Object_obj_music_Other_4(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_music_Other_4", 1);
    Temp room, name;
    GetVar(self, b_room, room);
    Call(self, other, name, f_room_get_name, {room});
    bool menu = false;
    for (const char* label : kMenuRooms) menu = menu || std::strcmp(TextOf(name), label) == 0;
    if (menu)
        Switch(self, other, msc_game, msc_menu);
    else
        Switch(self, other, msc_menu, msc_game);
}

}  // namespace mincery

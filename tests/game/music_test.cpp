// tests/game/music_test.cpp: the track that plays follows the room's group, and a playing track is not restarted.
#include "tests/game/game_fixture.h"

#include <set>

namespace game_test {
namespace {

// Track numbers that the fakes hold to be playing. The set is kept across the rooms of one test,
// so a later room finds the track an earlier one started.
std::set<int> Playing;
std::vector<std::string> Calls;

void FakeIsPlaying(RValue* r, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(r, Playing.count(int(args[0].real)) ? 1.0 : 0.0);
}
void FakeStop(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Playing.erase(int(args[0].real));
    Calls.push_back("stop " + std::to_string(int(args[0].real)));
}
// Records the track with its two further arguments, so a play of the menu track reads as "play",
// the track's number, 100 and 1.
void FakePlay(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Playing.insert(int(args[0].real));
    Calls.push_back("play " + std::to_string(int(args[0].real)) + " " + std::to_string(int(args[1].real)) + " " +
                    std::to_string(int(args[2].real)));
}

class Music : public GameFixture {
protected:
    void BeforeLink() override {
        // Both containers outlive a single test, so they are emptied before the fakes go in.
        Playing.clear();
        Calls.clear();
        Builtin_ReplaceRoutine("audio_is_playing", FakeIsPlaying);
        Builtin_ReplaceRoutine("audio_stop_sound", FakeStop);
        Builtin_ReplaceRoutine("audio_play_sound", FakePlay);
    }
};

TEST_F(Music, FollowsTheRoomGroupWithoutRestartingAPlayingTrack) {
    struct Case {
        Room room;
        std::vector<std::string> calls;
    };
    const std::string menu = std::to_string(msc_menu), level = std::to_string(msc_game);
    // The order matters, as a room inherits the track left by the one before: rm_levelselect
    // expects no calls only because rm_menu already started the menu track.
    const Case cases[] = {
        {rm_menu, {"play " + menu + " 100 1"}},
        {rm_levelselect, {}},
        {rm_lev3, {"stop " + menu, "play " + level + " 100 1"}},
        {rm_lev4, {}},
        {rm_options, {"stop " + level, "play " + menu + " 100 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        StartRoom(c.room);
        CInstance* music = Create(obj_music);
        // Drops whatever entering the room and creating the instance recorded, so only the event's
        // own calls are compared. Playing stays as it is.
        Calls.clear();
        quill_Object_obj_music_Other_4(music, music);
        EXPECT_EQ(Calls, c.calls);
    }
}

}  // namespace
}  // namespace game_test

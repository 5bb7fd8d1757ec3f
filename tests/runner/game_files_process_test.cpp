// tests/runner/game_files_process_test.cpp: whole runs of the runner program over files a game finds beside it,
// saved games, and the release mode a game asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

// Each test builds a small game from assembled code, writes it and its side files into a fresh
// temporary folder and runs the runner program on it as a separate process. The scripts print what
// they find with show_debug_message and finish through game_end, so a test judges a run by its
// exit status and its printed lines. Side files must be written before Run, because the child
// reads them while it plays.
class GameFilesProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/gamefilesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets Write append a bare file name directly.
        folder = std::string(pattern) + "/";
    }
    // Removes the whole folder, which also takes whatever the run put under its data home, since
    // Run points that here too.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string Write(const std::string& name, const void* bytes, size_t size) {
        const std::string path = folder + name;
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a child can open it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(size));
        // The full path is returned so that the call can stand directly in the argument list after
        // -game.
        return path;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return Write(name, bytes.data(), bytes.size());
    }
    // The length comes from strlen, so the terminator is not written and text with a zero byte
    // inside would be cut there.
    std::string WriteText(const std::string& name, const char* text) { return Write(name, text, std::strlen(text)); }

    ProcessRun Run(std::vector<std::string> arguments) {
        // SDL's offscreen driver lets real frames run on a machine without a display. The final 1
        // replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Set again on every run, because the variable outlives the test in this process and would
        // otherwise still name an earlier test's folder.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        return ProcessRun_Start(RUNNER_EXECUTABLE, std::move(arguments), folder, std::chrono::seconds(120));
    }

    std::string folder;
};

// Counts lines equal to the given text as a whole, so "marker after" does not match a longer line
// containing it. The comparison yields 0 or 1, which is added to the count; a last line without a
// newline still counts.
size_t CountLines(const std::string& out, const std::string& line) {
    size_t n = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
}

// A room with one instance of object 0, whose events are the given codes: create, step and draw
// (a code index of -1 leaves that event out).
FormWriter OneObjectGame(FormWriter game, int32_t create, int32_t step, int32_t draw) {
    // The codes are indices into game.codes, so they depend on the order in which the caller
    // pushed its code: the first is 0, the second 1.
    const auto event = [](uint32_t type, int32_t code) { return FormEvent{type, 0, uint32_t(code)}; };
    FormObject object;
    object.name = "actor";
    if (create >= 0) object.events.push_back(event(0, create));
    if (step >= 0) object.events.push_back(event(3, step));
    if (draw >= 0) object.events.push_back(event(8, draw));
    // The game was taken by value: objects and rooms are replaced in this copy, while the codes
    // and string table the caller filled come along unchanged.
    game.objects = {object};
    FormRoom room;
    room.name = "rm_files";
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    room.instances[0].x = 40;
    room.instances[0].y = 40;
    game.rooms = {room};
    game.header.roomOrder = {0};
    // Equal to the highest instance id placed in the room above; change the two together.
    game.header.lastInstanceId = 100001;
    return game;
}

// Counts steps in global.steps and ends the game at the given one.
std::string EndAtStep(int step) {
    // The create code has to set global.steps to 0 first, because this reads it before writing it.
    // With a step of 3 the count goes 1, 2, 3; bf jumps to done while the comparison is false, so
    // game_end is called in the third step.
    return R"(
        push.v global.steps
        pushi 1
        add.i.v
        pop.v.v global.steps
        push.v global.steps
        pushi )" + std::to_string(step) + R"(
        set.i.v eq
        bf done
        call.i game_end 0
        popz.v
    done:
    )";
}

TEST_F(GameFilesProcess, ASkeletonAddedFromItsJsonFileIsASkeletonSpriteThroughRealFrames) {
    WriteText("hero.json", kSkeletonFixtureJson);
    WriteText("hero.atlas", kSkeletonFixtureAtlas);
    WriteText("lonely.json", kSkeletonFixtureJson);  // no atlas: loads as an image, which it is not
    FormWriter game;
    // Arguments are pushed last first, so the file name, pushed just before the call, is
    // sprite_add's first argument. The sprite is assigned to the instance before
    // skeleton_animation_get, which takes no arguments and so has only the calling instance to go
    // by.
    game.codes.push_back(GameCode("actor_create", R"(
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 1
        conv.i.v
        push.s "hero.json"
        conv.s.v
        call.i sprite_add 6
        pop.v.v self.%sprite_index
        push.s "frames "
        push.v self.%sprite_index
        call.i sprite_get_number 1
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.s "animation "
        call.i skeleton_animation_get 0
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.s "lonely "
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 1
        conv.i.v
        push.s "lonely.json"
        conv.s.v
        call.i sprite_add 6
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        pushi 0
        pop.v.i global.steps
    )", &game.stringTable));
    game.codes.push_back(GameCode("actor_step", EndAtStep(3).c_str(), &game.stringTable));
    // Build runs after both codes are in place; the -1 leaves the object without a draw event.
    const ProcessRun r = Run({"-game", Write("skeleton.win", OneObjectGame(game, 0, 1, -1).Build())});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The number is printed with six significant digits, as 2147483647 would be, so this line
    // depends on the number format as well as on the frame count.
    EXPECT_EQ(CountLines(r.out, "frames 2.14748e+09"), 1u) << r.out;
    // The script never sets an animation, so the name has to come from the loaded skeleton itself.
    EXPECT_EQ(CountLines(r.out, "animation wave"), 1u) << r.out;
    // The failed load gives -1 and the script carries on, which the exit status of 0 above
    // confirms.
    EXPECT_EQ(CountLines(r.out, "lonely -1"), 1u) << r.out;
}

// A level file of JSON beside the game: read as text, decoded into a map with a nested list and
// map (a null member left out), read back by key, and encoded again, through real frames.
TEST_F(GameFilesProcess, AJsonLevelFileDecodesIntoNestedStructuresAndEncodesAgain) {
    WriteText("level.json", R"({"name":"kitchen","tiles":[3,1,4],"size":{"w":20,"h":15},"shown":true,"gone":null})");
    FormWriter game;
    // Nested lookups leave the inner result on the stack as the outer call's first argument. For
    // the tile, index 2 is pushed first, then the "tiles" list is found on top of it, so
    // ds_list_find_value reads entry 2 of 3, 1, 4, which is 4.
    game.codes.push_back(GameCode("actor_create", R"(
        push.s "level.json"
        conv.s.v
        call.i file_text_open_read 1
        pop.v.v global.f
        push.v global.f
        call.i file_text_read_string 1
        pop.v.v global.text
        push.v global.f
        call.i file_text_close 1
        popz.v
        push.v global.text
        call.i json_decode 1
        pop.v.v global.m
        push.s "name "
        push.s "name"
        conv.s.v
        push.v global.m
        call.i ds_map_find_value 2
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.s "tile "
        pushi 2
        conv.i.v
        push.s "tiles"
        conv.s.v
        push.v global.m
        call.i ds_map_find_value 2
        call.i ds_list_find_value 2
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.s "height "
        push.s "h"
        conv.s.v
        push.s "size"
        conv.s.v
        push.v global.m
        call.i ds_map_find_value 2
        call.i ds_map_find_value 2
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.s "gone "
        push.s "gone"
        conv.s.v
        push.v global.m
        call.i ds_map_exists 2
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.v global.m
        call.i json_encode 1
        call.i show_debug_message 1
        popz.v
        pushi 0
        pop.v.i global.steps
    )", &game.stringTable));
    game.codes.push_back(GameCode("actor_step", EndAtStep(2).c_str(), &game.stringTable));
    const ProcessRun r = Run({"-game", Write("level.win", OneObjectGame(game, 0, 1, -1).Build())});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(CountLines(r.out, "name kitchen"), 1u) << r.out;
    EXPECT_EQ(CountLines(r.out, "tile 4"), 1u) << r.out;
    EXPECT_EQ(CountLines(r.out, "height 15"), 1u) << r.out;
    EXPECT_EQ(CountLines(r.out, "gone 0"), 1u) << r.out;
    // The encoded map is searched for pieces, not compared as a line, so the order of its members
    // does not matter. Whole numbers come back with a decimal: 3 is written as 3.0.
    EXPECT_NE(r.out.find(R"("tiles": [ 3.0, 1.0, 4.0 ])"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("size": { )"), std::string::npos) << r.out;
    // The decoded true is held as a number, so it is encoded as 1.0 and not as true.
    EXPECT_NE(r.out.find(R"("shown": 1.0)"), std::string::npos) << r.out;
}

// A saved game can carry room code -300 (load the queued file): the game saves, writes -300 over the
// saved pending room (the fourth word) and loads the file. The state comes back; the code then asks
// for a file load that names no file, which is said, and the game goes on.
TEST_F(GameFilesProcess, ASavedGameCarryingTheLoadCodeIsLoadedAndTheGameGoesOn) {
    FormWriter game;
    game.codes.push_back(GameCode("actor_create", R"(
        pushi 0
        pop.v.i global.steps
    )", &game.stringTable));
    // In step 1 the save holds steps 1 and marker "before"; the marker then becomes "after" and
    // the file is patched at byte 12, three 4-byte words in. The load does not take effect inside
    // the step, which still prints "after". The restored count of 1 makes the next steps 2, 3 and
    // 4, so the saving branch is not entered again, "before" is printed three times and step 4
    // ends the game.
    game.codes.push_back(GameCode("actor_step", R"(
        push.v global.steps
        pushi 1
        add.i.v
        pop.v.v global.steps
        push.v global.steps
        pushi 1
        set.i.v eq
        bf later
        push.s "before"
        pop.v.s global.marker
        push.s "s.sav"
        conv.s.v
        call.i game_save 1
        popz.v
        push.s "after"
        pop.v.s global.marker
        push.s "s.sav"
        conv.s.v
        call.i buffer_load 1
        pop.v.v global.buf
        push.i -300
        conv.i.v
        pushi 6
        conv.i.v
        pushi 12
        conv.i.v
        push.v global.buf
        call.i buffer_poke 4
        popz.v
        push.s "s.sav"
        conv.s.v
        push.v global.buf
        call.i buffer_save 2
        popz.v
        push.v global.buf
        call.i buffer_delete 1
        popz.v
        push.s "s.sav"
        conv.s.v
        call.i game_load 1
        popz.v
    later:
        push.s "marker "
        push.v global.marker
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.v global.steps
        pushi 4
        set.i.v eq
        bf done
        call.i game_end 0
        popz.v
    done:
    )", &game.stringTable));
    const ProcessRun r = Run({"-game", Write("saved.win", OneObjectGame(game, 0, 1, -1).Build())});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(CountLines(r.out, "marker after"), 1u) << r.out;   // the step that saved
    EXPECT_EQ(CountLines(r.out, "marker before"), 3u) << r.out;  // every step after the load
    // Exactly one warning shows that the code is used up when handled and does not ask for a load
    // again in each later frame.
    EXPECT_EQ(CountLines(r.out, "WARNING: Game load failed, null filename passed"), 1u) << r.out;
}

// In release mode the vertex writers fill the next element in the format's order and report nothing:
// a colour written first lands in the position's place, and a write to no buffer is passed over.
TEST_F(GameFilesProcess, AGameInReleaseModeWritesVerticesBlindlyAndWithoutReports) {
    FormWriter game;
    // The format is position, then colour, but the script writes the colour first and the position
    // second. Two writes fill two elements, which makes one vertex whatever their kinds. The write
    // to 7777, an id the script never got from vertex_create_buffer, must not add to that count.
    game.codes.push_back(GameCode("actor_create", R"(
        call.i vertex_format_begin 0
        popz.v
        call.i vertex_format_add_position 0
        popz.v
        call.i vertex_format_add_colour 0
        popz.v
        call.i vertex_format_end 0
        pop.v.v global.format
        call.i vertex_create_buffer 0
        pop.v.v global.vb
        pushi 1
        conv.i.v
        call.i quill_release_mode 1
        popz.v
        push.v global.format
        push.v global.vb
        call.i vertex_begin 2
        popz.v
        pushi 0
        conv.i.v
        push.v global.vb
        call.i vertex_argb 2
        popz.v
        pushi 2
        conv.i.v
        pushi 1
        conv.i.v
        push.v global.vb
        call.i vertex_position 3
        popz.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        push.i 7777
        conv.i.v
        call.i vertex_position 3
        popz.v
        push.v global.vb
        call.i vertex_end 1
        popz.v
        push.s "vertices "
        push.v global.vb
        call.i vertex_get_number 1
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    )", &game.stringTable));
    // Only a create event is needed, since the same code writes the vertices, prints their number
    // and calls game_end.
    const ProcessRun r = Run({"-game", Write("release.win", OneObjectGame(game, 0, -1, -1).Build())});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(CountLines(r.out, "vertices 1"), 1u) << r.out;
    // Searches the whole output, not single lines, so a report with this text anywhere in it fails
    // the test.
    EXPECT_EQ(r.out.find("VERTEX BUILDER"), std::string::npos) << r.out;
}

}  // namespace

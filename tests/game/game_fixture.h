// tests/game/game_fixture.h: the compiled puzzle over a small writer-made container: its objects and rooms by the
// game's indices, loaded through both passes so the link records resolve, on the null host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/event_context.h"
#include "core/object_base.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/stack_trace.h"
#include "game/asset_ids.h"
#include "game/link_records.h"
#include "game/units.h"
#include "room/instance_commands.h"
#include "room/room.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "runner/game_loader.h"
#include "runner/variable_catalogue.h"
#include "tests/core/fatal_capture.h"
#include "tests/fixtures/game_data_release.h"
#include "tools/packer/formwriter.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace game_test {

using namespace mincery;

// Object names in the order of the game's object indices.
inline const char* const kObjectNames[kObjectCount] = {
    "obj_levelicon", "obj_levelicon1", "obj_levelicon2", "obj_levelicon3", "obj_levelicon4", "obj_levelicon5",
    "obj_levelicon6", "obj_levelicon7", "obj_levelicon8", "obj_levelicon9", "obj_levelicon10", "obj_levelicon11",
    "obj_levelicon12", "obj_levelicon13", "obj_levelicon14", "obj_levelicon15", "btn_par", "btn_start",
    "btn_quit", "btn_back", "btn_options", "btn_menu", "btn_nextlevel", "btn_levelselect", "btn_ok",
    "btn_restart", "btn_help", "btn_close", "btn_basic", "obj_food", "obj_beef", "obj_chicken", "obj_tomato",
    "obj_lemon", "obj_potato", "obj_carrot", "obj_tophalffood", "obj_bottomhalffood", "obj_tophalfbeef",
    "obj_bottomhalfbeef", "obj_tophalfchicken", "obj_bottomhalfchicken", "obj_tophalftomato",
    "obj_bottomhalftomato", "obj_tophalflemon", "obj_bottomhalflemon", "obj_tophalfpotato",
    "obj_bottomhalfpotato", "obj_tophalfcarrot", "obj_bottomhalfcarrot", "obj_chop", "obj_chop1", "obj_chop2",
    "obj_chop3", "obj_chop4", "obj_chop5", "obj_chop6", "obj_chop7", "obj_exclamation", "obj_zero", "obj_text",
    "obj_cheatsheet", "obj_aspect", "obj_guide", "obj_music",
};

// Indexed by room index, like the object names above. Too many names would not compile, but too
// few would leave null pointers at the end.
inline const char* const kRoomNames[kRoomCount] = {
    "rm_menu", "rm_levelselect", "rm_options", "rm_explain", "rm_lev1",  "rm_lev2",  "rm_lev3",
    "rm_lev4", "rm_lev5",        "rm_lev6",    "rm_lev7",    "rm_lev8",  "rm_lev9",  "rm_lev10",
    "rm_lev11", "rm_lev12",      "rm_lev13",   "rm_lev14",   "rm_lev15",
};

// Object definitions with the parents and the events the tests reach; no sprites.
inline std::vector<std::optional<FormObject>> Objects() {
    // No entry is left empty, so an object's position in the vector is its object index.
    std::vector<std::optional<FormObject>> objects;
    for (int i = 0; i < kObjectCount; ++i) {
        FormObject o;
        o.name = kObjectNames[i];
        if (i >= obj_levelicon1 && i <= obj_levelicon15) o.parent = obj_levelicon;
        // Both ends are included; btn_par itself and btn_basic lie outside the range and get no
        // parent.
        if (i >= btn_start && i <= btn_close) o.parent = btn_par;
        if (i >= obj_beef && i <= obj_carrot) {
            o.parent = obj_food;
            // The code indices must match CompiledEntryTable. Each food has a create unit followed
            // by its mouse unit: obj_beef gives 37 and 38, obj_lemon, three further on, 43 and 44.
            const uint32_t create = 37 + 2 * uint32_t(i - obj_beef);
            o.events = {{kEventCreate, 0, create}, {kEventMouse, 7, create + 1}};
        }
        // Top and bottom halves alternate from obj_tophalfbeef on, so an even distance means a top
        // half. This breaks if the constants are ever regrouped.
        if (i >= obj_tophalfbeef && i <= obj_bottomhalfcarrot)
            o.parent = (i - obj_tophalfbeef) % 2 == 0 ? obj_tophalffood : obj_bottomhalffood;
        if (i == obj_food) o.events = {{kEventMouse, 7, 35}};
        if (i == obj_tophalffood) o.events = {{kEventCreate, 0, 49}};
        if (i == obj_bottomhalffood) o.events = {{kEventCreate, 0, 51}};
        if (i == btn_par) o.events = {{kEventMouse, 7, 18}};
        if (i == btn_ok) o.events = {{kEventMouse, 7, 27}};
        if (i == btn_restart) o.events = {{kEventCreate, 0, 28}, {kEventMouse, 7, 29}};
        if (i == obj_zero) o.events = {{kEventCreate, 0, 61}};
        if (i == obj_text) o.events = {{kEventCreate, 0, 62}};
        if (i == obj_cheatsheet) o.events = {{kEventCreate, 0, 64}, {kEventAlarm, 0, 65}};
        objects.push_back(o);
    }
    return objects;
}

// The rooms get a name, a size and a speed, with no placements and no creation code set. Tests
// therefore create the instances they need and call a room's unit directly.
inline std::vector<std::optional<FormRoom>> Rooms() {
    std::vector<std::optional<FormRoom>> rooms;
    for (int i = 0; i < kRoomCount; ++i) {
        FormRoom r;
        r.name = kRoomNames[i];
        r.width = 1920;
        r.height = 1080;
        r.speed = 60;
        rooms.push_back(r);
    }
    return rooms;
}

// Each test gets a freshly built and loaded game, and TearDown clears the global runner state that
// SetUp and the test have touched, so no test depends on the one before it.
class GameFixture : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        // A headless run would end at the first room start; errors show no dialog.
        RunnerHeadless = false;
        RunnerShowErrors = false;
        // Saved before it is overwritten; TearDown puts this value back.
        savedCompiledMode_ = CompiledCodeMode;
        CompiledCodeMode = true;
        EventContext = {0, 0, 0, 0};
        PerformEventDepth = 0;

        FormWriter game;
        game.objects = Objects();
        game.rooms = Rooms();
        // Rooms are played in index order, so the level after rm_lev1 is rm_lev2.
        for (int i = 0; i < kRoomCount; ++i) game.header.roomOrder.push_back(i);
        // Kept as a member because both loading passes read it, and a test may load the same bytes
        // again.
        bytes_ = game.Build();

        // The descriptor below hands these lists to the loader, so they are filled first.
        LinkRecords_FillLists();
        descriptor_.globalVariableCount = kUserVariableCount;
        descriptor_.instanceVariableCount = kUserVariableCount;
        descriptor_.entryCount = kUnitCount;
        descriptor_.variableLinks = VariableLinkList;
        descriptor_.functionLinks = FunctionLinkList;
        descriptor_.entryTable = CompiledEntryTable;
        descriptor_.stackTraceHead = &StackTraceHead;
        // Installed before either pass runs, since linking takes the records and entries from the
        // active descriptor.
        ActiveCompiledCode = &descriptor_;

        // The full pass resolves the link records by name, so the built-in variables have to be
        // registered by then.
        BuiltinVariable_RegisterAll();
        LoadGameHeader(bytes_.data(), uint32_t(bytes_.size()));
        BeforeLink();
        ASSERT_TRUE(ProcessChunks(bytes_.data(), uint32_t(bytes_.size())));
    }
    // Ends the game and frees the room while the loaded data still exists, and releases the data
    // afterwards. GoogleTest also calls this when an assertion in SetUp has failed, so it must
    // cope with a game that is only partly loaded.
    void TearDown() override {
        Game_End();
        Room_Free();
        // Tests compare PendingRoom with kPendingNone to show that nothing was started, so a room
        // left over from an earlier test would make them fail.
        PendingRoom = kPendingNone;
        CurrentRoomIndex = 0;
        Instance_ActivationList.Clear();
        PendingLists_Reset();
        Test_ReleaseGameData();
        // The descriptor is a member and is destroyed with the fixture, so the global pointer must
        // not outlast it.
        ActiveCompiledCode = nullptr;
        VxObjectBase_FreePool();
        Builtin_FreeAll();
        CompiledCodeMode = savedCompiledMode_;
        RunnerShowErrors = true;
        StackTraceHead = nullptr;
        FatalCapture::TearDown();
    }

    // Between the registration of the built-ins and the full pass that links the records to them.
    virtual void BeforeLink() {}

    static void StartRoom(int32_t room) {
        // With a room already running the change goes through SwitchRoom; only the first one is
        // started directly.
        if (CurrentRoom)
            SwitchRoom(room);
        else
            Room_Start(room, true);
    }

    // Matches the exact object index, so asking for obj_food does not return an obj_beef.
    // Instances marked as destroyed can still be in the list and are left out. Without a current
    // room the result is empty.
    static std::vector<CInstance*> InstancesOf(int32_t object) {
        std::vector<CInstance*> found;
        for (CInstance* i = CurrentRoom ? CurrentRoom->active.head : nullptr; i; i = i->next) {
            if (i->object_index == object && !i->markedDestroyed) found.push_back(i);
        }
        return found;
    }

    // Creation returns an id, which is looked up to give the test the instance itself.
    static CInstance* Create(int32_t object, float x = 0, float y = 0) {
        return Instance_FindById(Instance_CreateAt(x, y, object));
    }

    static RValue* Global(VarLink slot) { return GlobalScriptObject->GetSlot(slot); }
    // Assigning also brings the variable into being: variable_global_exists answers false for
    // level_completed before the first call and true after it.
    static void SetGlobal(VarLink slot, double d) { RValue_AssignReal(Global(slot), d); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Not const, so that a test which has released the game data can make the descriptor active
    // again before it reloads.
    CompiledCodeDescriptor& descriptor() { return descriptor_; }

private:
    std::vector<uint8_t> bytes_;
    CompiledCodeDescriptor descriptor_{};
    bool savedCompiledMode_ = true;
};

}  // namespace game_test

// tests/room/room_fixture.h: game data with objects and rooms made by the container writer, compiled handlers that log what runs, and the reset of every room global.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/event_context.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"
#include "resources/game_header.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "tests/core/fatal_capture.h"
#include "tools/packer/formwriter.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace room_test {

constexpr int kHandlerCount = 24;

// Code index N runs Behaviour[N]: object events, placed-instance codes and room creation codes alike.
inline std::function<void(CInstance*, CInstance*)> Behaviour[kHandlerCount];
inline std::vector<std::string> Log;

template <int N>
void Handler(CInstance* self, CInstance* other) {
    if (Behaviour[N]) Behaviour[N](self, other);
}

template <int... N>
constexpr std::array<CompiledEntry, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>) {
    return {CompiledEntry{"quill_Room_test", Handler<N>, nullptr}...};
}
inline const std::array<CompiledEntry, kHandlerCount> kEntries =
    MakeEntries(std::make_integer_sequence<int, kHandlerCount>());

// Code indices the tests give meaning to.
constexpr int32_t kPreCreate = 1;
constexpr int32_t kCreate = 2;
constexpr int32_t kGameStart = 3;
constexpr int32_t kRoomStart = 4;
constexpr int32_t kRoomEnd = 5;
constexpr int32_t kGameEnd = 6;
constexpr int32_t kCleanUp = 7;
constexpr int32_t kPreCode = 8;
constexpr int32_t kCode = 9;
constexpr int32_t kRoomCode = 10;

// Code index `code` logs "<tag>:<id of self>".
inline void LogAs(int32_t code, const char* tag) {
    Behaviour[code] = [tag](CInstance* self, CInstance*) {
        Log.push_back(std::string(tag) + ":" + std::to_string(self ? self->id : -1));
    };
}

// An object that handles every event the room life runs, each logged under its own tag.
inline FormObject LoggingObject(const char* name, bool persistent = false) {
    FormObject o;
    o.name = name;
    o.persistent = persistent;
    o.events = {{kEventPreCreate, 0, kPreCreate}, {kEventCreate, 0, kCreate},   {kEventOther, 2, kGameStart},
                {kEventOther, 4, kRoomStart},     {kEventOther, 5, kRoomEnd},   {kEventOther, 3, kGameEnd},
                {kEventCleanUp, 0, kCleanUp}};
    return o;
}

inline FormRoomInstance Placed(int32_t id, int32_t object, int32_t x = 0, int32_t y = 0) {
    FormRoomInstance i;
    i.id = id;
    i.object = object;
    i.x = x;
    i.y = y;
    return i;
}

inline FormRoom Room(const char* name, std::vector<FormRoomInstance> instances = {}, int32_t creationCode = -1) {
    FormRoom r;
    r.name = name;
    r.instances = std::move(instances);
    r.creationCode = creationCode;
    return r;
}

inline FormWriter Game(std::vector<std::optional<FormObject>> objects, std::vector<std::optional<FormRoom>> rooms,
                       std::vector<int32_t> order) {
    FormWriter game;
    game.objects = std::move(objects);
    game.rooms = std::move(rooms);
    game.header.roomOrder = std::move(order);
    return game;
}

class RoomFixture : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        // A headless run would end at the first room start; errors show no dialog.
        RunnerHeadless = false;
        RunnerShowErrors = false;
        savedCompiledMode_ = CompiledCodeMode;
        CompiledCodeMode = true;
        descriptor_.entryCount = kHandlerCount;
        descriptor_.entryTable = kEntries.data();
        ActiveCompiledCode = &descriptor_;
        for (auto& b : Behaviour) b = nullptr;
        Log.clear();
        LogAs(kPreCreate, "precreate");
        LogAs(kCreate, "create");
        LogAs(kGameStart, "gamestart");
        LogAs(kRoomStart, "roomstart");
        LogAs(kRoomEnd, "roomend");
        LogAs(kGameEnd, "gameend");
        LogAs(kCleanUp, "cleanup");
        LogAs(kPreCode, "precode");
        LogAs(kCode, "code");
        LogAs(kRoomCode, "roomcode");
        EventContext = {0, 0, 0, 0};
        PerformEventDepth = 0;
        TransitionKind = 0;
    }
    void TearDown() override {
        Game_End();
        Room_Free();
        PendingRoom = kPendingNone;
        CurrentRoomIndex = 0;
        Instance_ActivationList.Clear();
        PendingLists_Reset();
        Object_Free();
        GameHeader_Reset();
        for (auto& b : Behaviour) b = nullptr;
        ActiveCompiledCode = nullptr;
        CompiledCodeMode = savedCompiledMode_;
        RunnerShowErrors = true;
        FatalCapture::TearDown();
    }

    // Reads the header, objects and rooms through their readers, as the full pass would. The rooms
    // keep nothing of the block, which goes when this returns.
    static void Load(const FormWriter& game) {
        FormLayout layout;
        const std::vector<uint8_t> bytes = game.Build(&layout);
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        Room_Init();
        for (const char* tag : {"GEN8", "OBJT", "ROOM"}) {
            const FormChunkSpan* span = FormLayout_Find(layout, tag);
            ASSERT_NE(span, nullptr) << tag;
            const uint8_t* data = bytes.data() + span->dataOffset;
            const bool ok = tag[0] == 'G'   ? GEN8_Load(data, span->size, bytes.data())
                            : tag[0] == 'O' ? Object_Load(data, span->size, bytes.data())
                                            : Room_Load(data, span->size, bytes.data());
            ASSERT_TRUE(ok) << tag << ": " << (GameData_RefusalReason() ? GameData_RefusalReason() : "");
            if (tag[0] == 'G') Room_TakeHeader();
        }
        GameData_SetBlock(nullptr, 0);
        Object_RebuildEventLists();
    }

    // What the frame does with a pending room index after its step.
    static void ActOnPending() {
        if (PendingRoom >= 0) SwitchRoom(PendingRoom);
    }

    static std::vector<int32_t> ActiveIds() {
        std::vector<int32_t> ids;
        if (!CurrentRoom) return ids;
        for (const CInstance* i = CurrentRoom->active.head; i; i = i->next) ids.push_back(i->id);
        return ids;
    }

private:
    CompiledCodeDescriptor descriptor_{};
    bool savedCompiledMode_ = true;
};

}  // namespace room_test

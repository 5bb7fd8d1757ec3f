// tests/world/world_fixture.h: a room, object definitions read from a writer-made OBJT chunk, and compiled handlers whose behaviour each test sets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/pending_room.h"
#include "resources/game_data.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/core/fatal_capture.h"
#include "tools/packer/formwriter.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace world_test {

// Sizes both Behaviour and kEntries, so the code indices a test may use run from 0 to 15.
constexpr int kHandlerCount = 16;

// Handler N is code index N; its behaviour is whatever the test stores in Behaviour[N].
inline std::function<void(CInstance*, CInstance*)> Behaviour[kHandlerCount];

// Each N gives a separate plain function whose address fits a table entry. It reads Behaviour[N]
// when called, so a test can set or swap the behaviour after the objects are loaded.
template <int N>
void Handler(CInstance* self, CInstance* other) {
    // Calling an empty std::function throws, so a handler the test left unset does nothing.
    if (Behaviour[N]) Behaviour[N](self, other);
}

// Expands the sequence 0, 1, ... 15 in order, which puts Handler<N> at position N of the table;
// all entries share one name.
template <int... N>
constexpr std::array<CompiledEntry, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>) {
    return {CompiledEntry{"quill_Object_test", Handler<N>, nullptr}...};
}
inline const std::array<CompiledEntry, kHandlerCount> kEntries = MakeEntries(std::make_integer_sequence<int, kHandlerCount>());

// The parent is an index into the list given to LoadObjects: in {Def("a"), Def("b", 0)}, b
// descends from a.
inline FormObject Def(const char* name, int32_t parent = -1, std::vector<FormEvent> events = {}) {
    FormObject o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

class WorldFixture : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        savedCompiledMode_ = CompiledCodeMode;
        CompiledCodeMode = true;
        descriptor_.entryCount = kHandlerCount;
        descriptor_.entryTable = kEntries.data();
        ActiveCompiledCode = &descriptor_;
        GameHeader.formatVersion = 16;
        // Behaviour is global and outlives the fixture, so what an earlier test stored must not
        // carry over.
        for (auto& b : Behaviour) b = nullptr;
        Object_ResetTable();
        Runner_SetCurrentRoom(&room);
        // Ids count up from here: the first instance a test makes gets 100001.
        LastInstanceId = 100000;
        EventContext = {0, 0, 0, 0};
        PerformEventDepth = 0;
    }
    void TearDown() override {
        // Instances go first, while the room is still current and the objects they point to still
        // exist; Object_Free comes after.
        room.DeleteDeactivatedInstances();
        room.DeleteActiveInstances();
        Runner_SetCurrentRoom(nullptr);
        Instance_ActivationList.Clear();
        PendingLists_Reset();
        Object_Free();
        for (auto& b : Behaviour) b = nullptr;
        ActiveCompiledCode = nullptr;
        CompiledCodeMode = savedCompiledMode_;
        FatalCapture::TearDown();
    }

    // Reads the definitions through the OBJT reader, as the game data would give them.
    static void LoadObjects(std::vector<std::optional<FormObject>> objects) {
        FormWriter game;
        game.objects = std::move(objects);
        FormLayout layout;
        const std::vector<uint8_t> bytes = game.Build(&layout);
        const FormChunkSpan* span = FormLayout_Find(layout, "OBJT");
        ASSERT_NE(span, nullptr);
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        const bool ok = Object_Load(bytes.data() + span->dataOffset, span->size, bytes.data());
        // The block points into the local bytes, so it is reset before the assertion below can
        // return early.
        GameData_SetBlock(nullptr, 0);
        ASSERT_TRUE(ok);
        Object_RebuildEventLists();
    }

    CInstance* Make(int32_t objectIndex, float depth = 0.0f) {
        return room.CreateInstanceAtDepth(0.0f, 0.0f, depth, objectIndex);
    }

    CRoom room;

private:
    // ActiveCompiledCode points at this member between SetUp and TearDown.
    CompiledCodeDescriptor descriptor_{};
    bool savedCompiledMode_ = true;
};

}  // namespace world_test

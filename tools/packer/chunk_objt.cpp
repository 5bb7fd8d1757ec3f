// tools/packer/chunk_objt.cpp: object definitions: fields, physics shape and the event lists per event type.
#include <algorithm>
#include <cassert>

#include "tools/packer/chunk_writers.h"

namespace {

// The reader takes a handler's code index from byte 32 of its first action record and reads
// nothing else of it.
constexpr uint32_t kActionCodeIndexOffset = 32;
constexpr uint32_t kActionRecordBytes = kActionCodeIndexOffset + 4;

// Data versions that grow the entry.
constexpr uint8_t kPhysicsFromVersion = 6;
constexpr uint8_t kFrictionFromVersion = 9;

void WritePhysics(const FormPhysics& p, uint8_t dataVersion, CFormBuffer& out) {
    if (dataVersion < kPhysicsFromVersion) return;
    out.PutBool32(p.enabled);
    out.PutBool32(p.sensor);
    out.PutS32(p.shape);
    out.PutF32(p.density);
    out.PutF32(p.restitution);
    out.PutS32(p.group);
    out.PutF32(p.linearDamping);
    out.PutF32(p.angularDamping);
    out.Put32(uint32_t(p.points.size()));
    if (dataVersion >= kFrictionFromVersion) {
        out.PutF32(p.friction);
        out.PutBool32(p.awake);
        out.PutBool32(p.kinematic);
    }
    for (const FormPhysicsPoint& point : p.points) {
        out.PutF32(point.x);
        out.PutF32(point.y);
    }
}

// n offsets, one list per event type: {count; count × offset of an event entry}.
void WriteEventLists(const FormObject& object, CFormBuffer& out) {
    out.Put32(object.eventTypeCount);
    const uint32_t typeSlots = out.Here();
    out.PutZeros(4 * object.eventTypeCount);
    assert(std::all_of(object.events.begin(), object.events.end(),
                       [&](const FormEvent& e) { return e.type < object.eventTypeCount; }) &&
           "an event of a type the entry does not store");
    for (uint32_t type = 0; type < object.eventTypeCount; ++type) {
        out.Patch32(typeSlots + 4 * type, out.Here());
        uint32_t count = 0;
        for (const FormEvent& event : object.events) count += event.type == type ? 1 : 0;
        out.Put32(count);
        const uint32_t entrySlots = out.Here();
        out.PutZeros(4 * count);
        uint32_t slot = entrySlots;
        for (const FormEvent& event : object.events) {
            if (event.type != type) continue;
            out.Patch32(slot, EventEntry_Write(out, event.number, event.codeIndex));
            slot += 4;
        }
    }
}

}  // namespace

uint32_t EventEntry_Write(CFormBuffer& out, uint32_t number, uint32_t codeIndex) {
    const uint32_t entry = out.Here();
    out.Put32(number);
    out.Put32(1);
    out.Put32(out.Here() + 4);  // the action record follows at once
    const uint32_t action = out.Here();
    out.PutZeros(kActionRecordBytes);
    out.Patch32(action + kActionCodeIndexOffset, codeIndex);
    return entry;
}

void Chunk_WriteOBJT(const FormWriter& game, CFormBuffer& out) {
    const uint8_t dataVersion = game.header.formatVersion;
    ResourceList_Write(out, game.objects, [&](const FormObject& object, uint32_t) {
        out.PutText(object.name);
        out.PutS32(object.sprite);
        out.PutBool32(object.visible);
        out.PutBool32(object.solid);
        out.PutS32(object.depth);
        out.PutBool32(object.persistent);
        out.PutS32(object.parent);
        out.PutS32(object.mask);
        WritePhysics(object.physics, dataVersion, out);
        WriteEventLists(object, out);
    });
}

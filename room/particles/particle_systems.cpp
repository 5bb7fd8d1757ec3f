// room/particles/particle_systems.cpp: the particle system table, the systems' settings and emitters, and their
// places: a particle-system layer element in layer mode, a depth among the instances otherwise.
#include <cmath>

#include "core/console.h"
#include "core/game_header.h"
#include "core/value_convert.h"
#include "room/layers/layers.h"
#include "room/particles/particle_tables.h"
#include "room/particles/particles.h"
#include "room/room.h"

namespace {

// Systems live in a slot table, and a system's id is its index there, which ParticleSystem_Get
// checks before use. Emitters work the same way inside each system, with a flag marking the used
// ones. In layer mode elementId ties a system to the current room: ParticleSystem_RoomEnd drops
// the element, and ParticleSystem_RoomStart makes a new one from the remembered layerId or depth,
// so a surviving system regains its place. Without layers the stored depth alone decides, and
// ParticleSystem_GetMaxDepth, ParticleSystem_GetNextDepth and ParticleSystem_DrawAtDepth let a
// caller go through the depths from high to low.
void FreeContents(ParticleSystem& s) {
    MemoryManager_Free(s.particles);
    MemoryManager_Free(s.emitters);
    s.particles = nullptr;
    s.emitters = nullptr;
    s.capacity = s.count = s.emitterCount = 0;
}

void RemoveElement(ParticleSystem& s) {
    // Elements are looked up in the current room, so without a room the id is simply forgotten.
    if (s.elementId != -1 && CurrentRoom) Layer_DeleteElement(CurrentRoom, s.elementId, true, false);
    s.elementId = -1;
}

// A new element for the system, on the layer when given, else at the depth of the current room
// (a layer for that depth is made when missing). Element id -1 when there is no room.
int32_t AddElement(int32_t system, CLayer* layer, int32_t depth) {
    CLayerParticleSystemElement* element = Layer_AllocParticleSystemElement();
    element->system = system;
    const int32_t id = layer ? Layer_AddElement(CurrentRoom, layer, element, true)
                             : Layer_AddElementAtDepth(CurrentRoom, depth, element, true, true);
    // An element that was not placed has no layer to own it, so it is handed back here.
    if (id == -1) LayerElement_GiveBack(element);
    return id;
}

// Infinity and NaN have no int32 value, so they become depth 0.
int32_t DepthOf(float depth) { return std::isfinite(depth) ? Real_TruncToInt32(depth) : 0; }

ParticleEmitter* InUse(int32_t system, int32_t emitter) {
    ParticleSystem* s = ParticleSystem_Get(system);
    // The range test must come before the flag is read. The pointer returned leads into the
    // emitter array and goes stale when ParticleEmitter_Create grows it.
    if (!s || emitter < 0 || emitter >= s->emitterCount || !s->emitters[emitter].inUse) return nullptr;
    return &s->emitters[emitter];
}

void ClearEmitter(ParticleEmitter& e) {
    e = ParticleEmitter{};
    // The assignment above overwrites the flag as well, so it has to be set afterwards.
    e.inUse = true;
}

}  // namespace

ParticleSystem* ParticleSystem_Get(int32_t system) {
    if (system < 0 || system >= Particles.systemCount) return nullptr;
    return Particles.systems[system];
}

bool ParticleSystem_Exists(int32_t system) { return ParticleSystem_Get(system) != nullptr; }

int32_t ParticleSystem_Create(int32_t layer, bool persistent) {
    CLayer* target = nullptr;
    int32_t elementDepth = 0;
    if (LayerMode && layer != -1) {
        CRoom* room = Layer_GetTargetRoom();
        CLayer* found = room ? Layer_FindById(room, layer) : nullptr;
        if (!found) return -1;
        // A layer of another room: the element goes to depth 0 of the current room meanwhile.
        if (room == CurrentRoom) target = found;
    }
    // The first free slot wins, so ids of destroyed systems are used again: with slots 0 and 2
    // taken, the new id is 1. Only a full table grows.
    int32_t slot = 0;
    while (slot < Particles.systemCount && Particles.systems[slot]) ++slot;
    if (slot == Particles.systemCount) {
        Particles.systems = static_cast<ParticleSystem**>(
            PARTICLE_REALLOC(Particles.systems, sizeof(ParticleSystem*) * size_t(slot + 1)));
        Particles.systems[slot] = nullptr;
        ++Particles.systemCount;
    }
    Particles.systems[slot] = new (PARTICLE_ALLOC(sizeof(ParticleSystem))) ParticleSystem();
    // Each system has its own block, so this reference holds even if the table itself is moved
    // later.
    ParticleSystem& s = *Particles.systems[slot];
    if (!LayerMode) return slot;
    s.elementId = AddElement(slot, target, 0);
    s.destroyAtRoomEnd = !persistent;
    if (layer != -1) {
        s.layerId = layer;
        CLayer* holder = nullptr;
        // The depth is read back from the layer that really took the element, so s.depth agrees
        // with it. It stays 0 when no element could be made.
        if (s.elementId != -1 && Layer_GetElement(CurrentRoom, s.elementId, &holder) && holder) elementDepth = holder->depth;
        s.depth = float(elementDepth);
    }
    return slot;
}

void ParticleSystem_Clear(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    FreeContents(*s);
    s->oldToNew = true;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->autoUpdate = s->autoDraw = true;
    if (!LayerMode) return;
    // The system now has no element until ParticleSystem_SetDepth, ParticleSystem_SetLayer or the
    // next ParticleSystem_RoomStart gives it one.
    RemoveElement(*s);
    s->layerId = -1;
    s->destroyAtRoomEnd = false;
}

void ParticleSystem_Destroy(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    // Clearing comes first because it takes the element out of its layer, which needs the system's
    // elementId.
    ParticleSystem_Clear(system);
    FreeContents(*s);
    // The system was built with placement new, so its destructor is called by hand before the
    // block is freed.
    s->~ParticleSystem();
    MemoryManager_Free(s);
    // The slot is emptied, not removed, so the other systems keep their ids.
    Particles.systems[system] = nullptr;
}

void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew) {
    if (ParticleSystem* s = ParticleSystem_Get(system)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetDepth(int32_t system, float depth) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    s->depth = depth;
    if (!LayerMode) return;
    RemoveElement(*s);
    // With the layer forgotten, ParticleSystem_RoomStart places the system by depth in later
    // rooms.
    s->layerId = -1;
    s->elementId = AddElement(system, nullptr, DepthOf(depth));
}

void ParticleSystem_SetPosition(int32_t system, float x, float y) {
    if (ParticleSystem* s = ParticleSystem_Get(system)) s->x = x, s->y = y;
}

void ParticleSystem_SetAutoUpdate(int32_t system, bool on) {
    if (ParticleSystem* s = ParticleSystem_Get(system)) s->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t system, bool on) {
    if (ParticleSystem* s = ParticleSystem_Get(system)) s->autoDraw = on;
}

void ParticleSystem_SetLayer(int32_t system, int32_t layer) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s || !LayerMode) return;
    RemoveElement(*s);
    // Kept even if the layer is not in the current room, so that ParticleSystem_RoomStart can look
    // for it when another room begins.
    s->layerId = layer;
    CRoom* room = Layer_GetTargetRoom();
    if (!room || room != CurrentRoom) return;
    if (CLayer* found = Layer_FindById(room, layer)) s->elementId = AddElement(system, found, 0);
}

int32_t ParticleSystem_GetLayer(int32_t system) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    return s ? s->layerId : -1;
}

void ParticleSystem_ClearParticles(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    MemoryManager_Free(s->particles);
    s->particles = nullptr;
    // Capacity must drop with the block, or the next particle would be written through the null
    // pointer. Emitters and settings stay.
    s->count = s->capacity = 0;
}

int32_t ParticleSystem_Count(int32_t system) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    return s ? s->count : 0;
}

void ParticleSystem_DrawElement(int32_t system) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    if (s && s->autoDraw) ParticleSystem_Draw(system);
}

float ParticleSystem_GetMaxDepth() { return ParticleSystem_GetNextDepth(INFINITY); }

float ParticleSystem_GetNextDepth(float depth) {
    float best = kParticleNoDepth;
    for (int32_t i = 0; i < Particles.systemCount; ++i) {
        const ParticleSystem* s = Particles.systems[i];
        // The strict comparison makes each call step down to the next distinct depth. Systems at
        // 10, 5, 5 and -3 give 10, 5 and -3 in turn, and after that kParticleNoDepth, which ends
        // the walk.
        if (s && s->autoDraw && s->depth < depth && s->depth > best) best = s->depth;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth) {
    for (int32_t i = 0; i < Particles.systemCount; ++i) {
        const ParticleSystem* s = Particles.systems[i];
        // Systems sharing a depth are drawn in slot order.
        if (s && s->autoDraw && std::fabs(s->depth - depth) < 0.01f) ParticleSystem_Draw(i);
    }
}

void ParticleSystem_RoomStart() {
    if (!LayerMode || !CurrentRoom) return;
    for (int32_t i = 0; i < Particles.systemCount; ++i) {
        ParticleSystem* s = Particles.systems[i];
        // A system that already has an element in this room is left alone, so it never gets a
        // second one.
        if (!s || s->elementId != -1) continue;
        CLayer* layer = s->layerId != -1 ? Layer_FindById(CurrentRoom, s->layerId) : nullptr;
        // A layer that this room lacks leaves the pointer null, and the stored depth is used
        // instead.
        s->elementId = AddElement(i, layer, DepthOf(s->depth));
    }
}

void ParticleSystem_RoomEnd() {
    if (!LayerMode) return;
    for (int32_t i = 0; i < Particles.systemCount; ++i) {
        ParticleSystem* s = Particles.systems[i];
        if (!s) continue;
        // This needs CurrentRoom to be still the room that is ending. The cleared id is also what
        // makes ParticleSystem_RoomStart place the system again.
        RemoveElement(*s);
        // Destroying empties the slot without shrinking the table, so the loop can go on.
        if (s->destroyAtRoomEnd) ParticleSystem_Destroy(i);
    }
}

int32_t ParticleEmitter_Create(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    int32_t slot = 0;
    while (slot < s->emitterCount && s->emitters[slot].inUse) ++slot;
    if (slot == s->emitterCount) {
        // Emitters are stored by value, so growing may move them all.
        s->emitters = static_cast<ParticleEmitter*>(PARTICLE_REALLOC(s->emitters, sizeof(ParticleEmitter) * size_t(slot + 1)));
        ++s->emitterCount;
    }
    ClearEmitter(s->emitters[slot]);
    return slot;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    // Only the flag changes: other emitters keep their indexes, and ParticleEmitter_Create can
    // reuse this slot.
    if (ParticleEmitter* e = InUse(system, emitter)) e->inUse = false;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    MemoryManager_Free(s->emitters);
    s->emitters = nullptr;
    // Numbering starts again at 0 for the next emitter.
    s->emitterCount = 0;
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) { return InUse(system, emitter) != nullptr; }

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
    if (ParticleEmitter* e = InUse(system, emitter)) ClearEmitter(*e);
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution) {
    ParticleEmitter* e = InUse(system, emitter);
    if (!e) return;
    // The bounds are not sorted. A burst interpolates between them, so xmin 100 and xmax 50 with a
    // draw of 0.5 give 75.
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        OutputConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (emitter < 0 || emitter >= s->emitterCount) {
        OutputConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    s->emitters[emitter].streamType = type;
    // ParticleSystem_Update bursts this many on each update. Zero stops the stream, and a negative
    // number yields one particle or none by chance.
    s->emitters[emitter].streamNumber = number;
}

void Particle_ClearAll() {
    for (int32_t i = 0; i < Particles.systemCount; ++i) {
        if (ParticleSystem* s = Particles.systems[i]) {
            // Contents go before the system that points to them, and the systems before their
            // table.
            FreeContents(*s);
            MemoryManager_Free(s);
        }
    }
    MemoryManager_Free(Particles.systems);
    Particles.systems = nullptr;
    Particles.systemCount = 0;
    ParticleType_FreeAll();
}

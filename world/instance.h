// world/instance.h: CInstance, the live game instance: its fields, construction from an object definition, object and sprite changes, motion setters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/object_base.h"
#include "world/instance_schedule.h"

class CCode;
class IBuffer;
class CSprite;
struct RotatedRect;
class CObject;
class CPhysicsObject;
class CSkeletonSprite;
struct InstanceList;
struct ObjectInstanceNode;

// The first instance id; lower numbers name objects (and the negative targets).
constexpr int32_t kInstanceIdBase = 100000;

// Link of an intrusive list: {next, previous}; self-linked when unlinked. Each of an instance's
// links goes on one list only, so being linked is all there is to know of where it is.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;

    void Reset() { next = previous = this; }
    bool Linked() const { return next != this; }
};

// An instance's links on the collision tree's two lists, and the instance they lead back to.
struct InstanceTreeLinks {
    InstanceLink update;
    InstanceLink moved;
    CInstance* instance;

    static InstanceTreeLinks* OfUpdate(InstanceLink* link) { return reinterpret_cast<InstanceTreeLinks*>(link); }
    static InstanceTreeLinks* OfMoved(InstanceLink* link) {
        return reinterpret_cast<InstanceTreeLinks*>(reinterpret_cast<char*>(link) - offsetof(InstanceTreeLinks, moved));
    }
};

// Every instance copies this at construction; each per-frame pass reads it, adds one and skips
// instances whose stamp is above what it read, so one made during a pass waits for the next.
extern uint64_t Instance_StepStamp;

// Instances marked destroyed since the room's sweep last ran: while it is 0 the sweep has nothing to
// look for. Raised by MarkDestroyed and by an activation that brings a destroyed instance back.
extern uint32_t Instance_DestroyedUnswept;

// Every instance marked destroyed that a room list may still hold, in the order noted, so that a
// sweep can find a few of them among many live ones without walking the list. Each raise of
// Instance_DestroyedUnswept notes its instance; an instance leaves when it is deleted or retired.
// Entries of deleted instances are null until Instance_CompactUnswept.
struct UnsweptInstances {
    CInstance** items;
    int32_t count;
    int32_t capacity;
};
extern UnsweptInstances Instance_Unswept;
// Raises Instance_DestroyedUnswept and notes the instance (once).
void Instance_NoteUnswept(CInstance* instance);
void Instance_ForgetUnswept(CInstance* instance);
// Drops the null entries.
void Instance_CompactUnswept();

// Boxes and precise-test positions are truncated while the collision tree is on and the compatible
// box option is off; otherwise rounded to the nearest integer, ties to even.
bool Instance_BoxTruncates();

// Ends an instance that its room no longer holds (room lists and id map left already). A registered
// instance is retired and the collector deletes it once no value names it; any other is deleted.
void Instance_Free(CInstance* instance);

// For a retired instance whose room change carried a copy of it into the next room: the live
// instance that now holds its id (the copy, or the instance the copy went into); null for any
// other object, or when that id names no instance any more. A value naming the original reaches it.
CInstance* Instance_CarriedSuccessor(const VxObjectBase* object);
// What a value holding `object` is compared as: that successor when there is one, otherwise the
// object itself, so the original and its copy are one instance to the comparisons.
const VxObjectBase* Instance_ComparedObject(const VxObjectBase* object);

// Instances whose `visible` is set, in any room, deactivated and destroyed ones too, until deleted:
// while it is 0 no instance can draw, and the draw passes need not walk a room's list.
extern int32_t Instance_VisibleCount;

// An instance's `visible`, a bool that keeps Instance_VisibleCount as it changes.
class InstanceVisibleFlag {
public:
    InstanceVisibleFlag() = default;
    InstanceVisibleFlag(const InstanceVisibleFlag&) = delete;
    ~InstanceVisibleFlag() { Instance_VisibleCount -= int32_t(on_); }
    InstanceVisibleFlag& operator=(bool on) {
        Instance_VisibleCount += int32_t(on) - int32_t(on_);
        on_ = on;
        return *this;
    }
    InstanceVisibleFlag& operator=(const InstanceVisibleFlag& other) { return *this = other.on_; }
    operator bool() const { return on_; }

private:
    bool on_ = false;
};

// `MouseOverState` bits: inside / outside at the last update, and which of the two changed then.
constexpr uint32_t kMouseOverInside = 0x1;
constexpr uint32_t kMouseOverOutside = 0x2;

// User variables are map cells of the object base (no slot array). The room owns its instances
// (Parts of the room delete them); the id map and the object's lists only refer to them.
class CInstance final : public VxObjectBase {
public:
    // Registered in the global object table; the object's sprite, mask, depth and flags are taken
    // when the definition exists, and the instance joins its lists when asked.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists = false);
    // Leaves the pending lists, the object's lists, the collision tree and the object table. The
    // room lists and the id map are the caller's to leave first.
    ~CInstance() override;
    // Made in a block of kInstanceBlockBytes on a cache-line boundary, from pages of many (so
    // instances made together lie together), where the fields the per-frame passes read lie in
    // aligned cache lines. Seven lines, not a power of two: the same line of every instance then
    // falls in every set of the caches, where at 512 bytes apart the lines a pass reads shared an
    // eighth of them. The type keeps its natural alignment: a self of another kind is handed about
    // as a CInstance pointer.
    static void* operator new(size_t size);
    static void operator delete(void* p);
    static void* operator new(size_t, void* where) { return where; }  // in storage of the caller's
    static constexpr size_t kInstanceBlockBytes = 448;
    bool InstanceId(int32_t* out) const override {
        *out = id;
        return true;
    }
    // Leaves what the destructor leaves, except the object table, releases every variable and
    // flags the instance retired (and destroyed), so a value that still names it reads no object.
    void Retire();
    // Destroy and Clean Up ran (or are skipped): the room's sweep deletes it.
    void MarkDestroyed() {
        markedDestroyed = true;
        ++InstanceFieldChanges;
        Instance_NoteUnswept(this);
    }
    // What the destructor and Retire share: off the pending lists, its body, its skeleton, its
    // objects' lists and the collision tree.
    void Detach();

    // Takes every field of the source except its creation stamp and list links (the id too: a
    // caller that wants another id sets it after). Joins the object's lists when asked.
    void CopyFrom(const CInstance& source, bool addToObjectLists);

    // Leaves the current object's lists and takes the new object's settings (-1 is stored as 0).
    void SetObject(int32_t objectIndex, bool addToObjectLists);
    // The object change of "instance_change": queued on Instance_ObjectChangeList; the lists are
    // relinked later by RelinkLists.
    void SetObjectIndex(int32_t objectIndex);
    // Applied to each instance of the pending object-change list between phases.
    void RelinkLists();
    void SetSpriteIndex(int32_t sprite);
    // Frames of the sprite; 0 without one.
    int32_t GetImageNumber() const;
    // The skeleton state, null without a skeleton sprite.
    CSkeletonSprite* GetSkeletonInstance();

    // Each setter does nothing for an unchanged value; otherwise the box goes dirty and the
    // instance counts as moved.
    void SetMaskIndex(int32_t mask);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetImageAngle(float angle);
    void SetPosition(float px, float py);
    void SetDeactivated(bool flag);
    // Deletes the skeleton state and takes `with` (owned; may be null).
    void ReplaceSkeleton(CSkeletonSprite* with);

    // Motion (world/instance_motion.cpp). Degrees, counter-clockwise, screen y down.
    void SetDirection(float d);
    void SetSpeed(float s);
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    void UpdateHVSpeed();
    void UpdateSpeedDirection();
    void AddMotion(float d, float amount);
    void ApplyFrictionAndGravity();
    void SetPathPosition(float p);
    void SetPathPositionPrevious(float p);
    void SetPathSpeed(float s) { EditSchedule().path_speed = s; }
    // Paths (world/instance_path.cpp). A path that does not exist, has no length or gets a negative
    // scale leaves the instance off paths (path_index -1). Relative: the path's start is where the
    // instance stands; otherwise the instance jumps to the path.
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
    // One step along the path with its end action; true when the end was reached this step.
    bool AdvancePath();
    // Its path, timeline and alarms: the defaults until one of them is first changed.
    const InstanceSchedule& Schedule() const { return schedule ? *schedule : kNoSchedule; }
    InstanceSchedule& EditSchedule() {
        if (!schedule) schedule = std::make_unique<InstanceSchedule>();
        return *schedule;
    }
    // -1 outside 0..11.
    int32_t GetAlarm(int32_t index) const;
    // Ignored outside 0..11.
    void SetAlarm(int32_t index, int32_t value);

    // Saved games (world/instance_save.cpp): the instance record, its variables included. Loading
    // reads into an instance the room loader made, which is in no object's list yet; it joins its
    // object's lists only when asked and not deactivated. False when the record is cut short or its variable count cannot fit.
    void SaveToBuffer(IBuffer* buffer);
    bool LoadFromBuffer(IBuffer* buffer, bool joinObjectLists);

    // Bounding box (world/instance_bbox.cpp). The sprite of mask_index, else of sprite_index; null
    // when that names no sprite.
    CSprite* GetCollisionSprite() const;
    // From the collision sprite, scales and angle; with updateTree the collision tree moves the
    // instance's entry from the old box to the new one.
    void Compute_BoundingBox(bool updateTree);
    // The collision sprite's box turned by image_angle; corners rounded to whole numbers.
    void GetRotatedCorners(RotatedRect* out) const;

    // Collision tests (world/instance_collision.cpp), in room units. Each rejects by the box first;
    // `usePrecise` asks for the masks where the sprite has them. A destroyed instance meets nothing.
    bool CollisionPoint(float px, float py, bool usePrecise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool usePrecise);
    // The ellipse inscribed in the rectangle.
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool usePrecise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool usePrecise);
    bool CollisionInstance(CInstance* other, bool usePrecise);
    static bool RotatedBoxesOverlap(const CInstance* a, const CInstance* b);
    static bool RotatedBoxSegmentOverlap(const CInstance* instance, float x1, float y1, float x2, float y2);

    // Read by nothing that visits every instance each frame, ahead of what is: 96 bytes that put
    // `next` on a line boundary of the instance (see operator new).
    CCode* creationCode = nullptr;              // not owned: a placed instance's codes, run by room start
    CCode* preCreationCode = nullptr;
    CObject* previousObject = nullptr;          // whose lists still hold it after an object change
    CPhysicsObject* physicsBody = nullptr;      // owned; null without a body
    InstanceTreeLinks treeLinks;                // the collision tree's lists
    ObjectInstanceNode* objectNodes = nullptr;  // its nodes on the definitions' lists, newest first
    const InstanceList* holder = nullptr;       // the room list that holds it, null when none
    float sortDepth = 0.0f;                     // the depth it was last placed in the active list by
    int32_t collisionStamp = -1;                // the collision pass that last queried with it

    // What every per-frame pass over a room list reads of an instance: one aligned cache line. The
    // room's link and the state flags (a walk that skips an instance reads no more), then what the
    // motion pass tests an instance at rest by and what the animation advances.
    CInstance* next = nullptr;                  // links of the room list that holds the instance
    std::unique_ptr<InstanceSchedule> schedule;  // null while it has none; once made, kept till the end
    float x, y, xprevious, yprevious;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float friction = 0.0f;
    float gravity = 0.0f;
    float image_index = 0.0f;
    float image_speed = 1.0f;
    int32_t sprite_index = -1;
    bool markedDestroyed = false;  // Destroy and Clean Up ran; the room's sweep deletes it
    bool deactivated = false;
    InstanceVisibleFlag visible;
    bool hasSkeleton = false;      // skeleton is not null
    // The next line: the draw walk's link and the event passes' tests.
    CInstance* prev = nullptr;
    uint64_t creationStamp = 0;
    CObject* object = nullptr;                  // not owned; null when the index names no definition
    int32_t object_index = 0;
    int32_t id;
    CSkeletonSprite* skeleton = nullptr;        // owned; null when none; set through ReplaceSkeleton
    uint32_t listNumber = 0;                    // its number on the room list that holds it
    float depth = 0.0f;
    bool bboxDirty = false;
    bool solid = false;
    bool persistent = false;
    bool beingDestroyed = false;   // a second destroy request is ignored
    bool carriedIn = false;        // a persistent instance carried into the room being started
    bool carriedAway = false;      // ended by a room change that carried a copy of it on
    bool created = false;          // its creation events have run
    bool precise = false;
    // In the line a destroy reads already (beingDestroyed, the object for its events).
    int32_t unsweptSlot = -1;                   // its entry among the noted destroyed, -1 when none
    int32_t layer = -1;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    float image_alpha = 1.0f;
    uint32_t image_blend = 0xFFFFFF;            // red in the low byte
    int32_t mask_index = -1;                    // -1: the sprite's mask
    float xstart, ystart;
    float direction = 0.0f;
    float speed = 0.0f;
    float gravity_direction = 270.0f;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;  // inclusive pixel edges
    bool wasOutsideRoom = false;                // latch of the Outside Room event
    bool onLayer = false;
    uint8_t MouseOverState = kMouseOverOutside;
};

// Where the cache line every per-frame pass reads of a live instance starts.
inline const void* Instance_PassLines(const CInstance* instance) { return &instance->next; }
// Starts loading it, from what Instance_PassLines gave (a hint: the instance may have been deleted
// since, and its memory is only touched, never read as an instance).
inline void Instance_PrefetchPassLines(const void* lines) { __builtin_prefetch(lines); }
// Starts loading every line of a live instance, for writing: for a pass that reads and changes most
// of each instance it meets, such as its deletion.
inline void Instance_PrefetchBlock(const CInstance* instance) {
    const char* block = reinterpret_cast<const char*>(instance);
    for (size_t at = 0; at < sizeof(CInstance); at += 64) __builtin_prefetch(block + at, 1);
}

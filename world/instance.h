// world/instance.h: CInstance, the game instance: its fields with their start values, its id, object index and variable slots.
#pragma once

#include <cstdint>

#include "world/object_base.h"

class CObject;
class CPhysicsObject;
class CSkeletonSprite;

constexpr int kInstanceAlarmCount = 12;

// Link of an intrusive list: {next, previous, owning list}; self-linked with no owner when unlinked.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    void* owner;
};

// User variables are map cells of the object base (no slot array). Creation by rooms, events,
// motion and the id map are not here yet: this is the part the variable code needs.
class CInstance final : public VxObjectBase {
public:
    // Registers in the global object table; slot count = the instance variable count.
    CInstance(float x, float y, int32_t id, int32_t objectIndex);
    // Leaves the look-up registry; the object base leaves the table.
    ~CInstance() override;

    bool bboxDirty = false;
    bool visible = false;
    bool solid = false;
    bool persistent = false;
    bool markedDestroyed = false;
    bool deactivated = false;
    int32_t id;
    int32_t object_index;
    CObject* object = nullptr;                  // not owned; null until object definitions exist
    CPhysicsObject* physicsBody = nullptr;      // null without a body
    CSkeletonSprite* skeleton = nullptr;        // null when none
    int32_t sprite_index = -1;
    int32_t mask_index = -1;
    float image_index = 0.0f;
    float image_speed = 1.0f;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    float image_alpha = 1.0f;
    uint32_t image_blend = 0xFFFFFF;            // red in bits 16-23
    float x, y, xstart, ystart, xprevious, yprevious;
    float direction = 0.0f;
    float speed = 0.0f;
    float friction = 0.0f;
    float gravity_direction = 270.0f;
    float gravity = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    int32_t alarm[kInstanceAlarmCount];         // -1: not set
    int32_t path_index = -1;
    int32_t path_endaction = 0;
    float path_position = 0.0f;
    float path_positionprevious = 0.0f;
    float path_speed = 0.0f;
    float path_scale = 1.0f;
    float path_orientation = 0.0f;
    int32_t timeline_index = -1;
    float timeline_position = 0.0f;
    float timeline_speed = 1.0f;
    bool timeline_running = false;
    bool timeline_loop = false;
    int32_t layer = -1;
    bool onLayer = false;
    float depth = 0.0f;
    CInstance* next = nullptr;                  // next instance of the room's active list
    InstanceLink withLink;                      // the with-collection list
};

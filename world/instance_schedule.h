// world/instance_schedule.h: what an instance keeps while it follows a path, runs a timeline or
// counts an alarm down, apart from its hot record: most instances never do, and each pass that
// would read these tests one pointer instead.
#pragma once

#include <cstdint>

constexpr int kInstanceAlarmCount = 12;

struct InstanceSchedule {
    int32_t alarm[kInstanceAlarmCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // -1: off
    int32_t path_index = -1;
    float path_position = 0.0f;                 // 0..1
    float path_positionprevious = 0.0f;
    float path_speed = 0.0f;
    float path_scale = 1.0f;
    float path_orientation = 0.0f;              // degrees
    int32_t path_endaction = 0;                 // 0 stop, 1 restart, 2 continue, 3 reverse
    float pathOriginX = 0.0f;
    float pathOriginY = 0.0f;
    int32_t timeline_index = -1;
    float timelinePrevious = 0.0f;
    float timeline_position = 0.0f;
    float timeline_speed = 1.0f;
    bool timeline_running = false;
    bool timeline_loop = false;

    bool operator==(const InstanceSchedule&) const = default;
};

// What an instance without a schedule reads.
inline constexpr InstanceSchedule kNoSchedule{};

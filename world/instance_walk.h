// world/instance_walk.h: InstanceWalk, a walk of a room list that loads instances ahead of itself.
#pragma once

#include <cstddef>
#include <vector>

#include "world/instance.h"
#include "world/instance_list.h"

// A room list's links are a chain of dependent loads: a walk that only follows them has one
// instance in flight, and in a large room each one is a miss. The list keeps the order its last
// walk went in; a walk loads the instances that order names some steps ahead of where it is, and
// writes the order it goes in over it. The kept order is only a guess: the walk itself follows the
// links (reading each one before the visit, as a plain walk does), so a list changed since costs a
// wasted load, never a visit.
class InstanceWalk {
public:
    // From the head, by `next`.
    explicit InstanceWalk(InstanceList& list) : list_(list), following_(list.head) {}

    // The next instance, its successor read already (what the visit does to the list after this
    // does not change where the walk goes next); null at the end.
    CInstance* Next() {
        CInstance* current = following_;
        if (!current) {
            if (at_ < list_.walkOrder.size()) list_.walkOrder.resize(at_);
            return nullptr;
        }
        following_ = current->next;
        std::vector<const void*>& order = list_.walkOrder;
        const void* lines = Instance_PassLines(current);
        if (at_ < order.size()) {
            if (order[at_] != lines) order[at_] = lines;
            if (at_ + kAhead < order.size()) Instance_PrefetchPassLines(order[at_ + kAhead]);
        } else {
            order.push_back(lines);
        }
        ++at_;
        return current;
    }

private:
    // Far enough ahead to cover a miss while the visits between are short ones (at 100,000
    // instances 24 stepped faster than 12 or 40).
    static constexpr size_t kAhead = 24;

    InstanceList& list_;
    CInstance* following_;
    size_t at_ = 0;
};

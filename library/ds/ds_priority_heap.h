// library/ds/ds_priority_heap.h: DsPriorityHeap, a four-way heap of a priority queue's numeric priorities beside its arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Items by (key, item index), the least on top, in a four-way heap, with each item's place kept so
// that an item can be removed, renumbered or given a new key in log time. The queue keeps one for its
// lowest priorities (the keys themselves) and one for its highest (the keys negated), and answers from
// it what its scan would answer. A sift compares keys held in the nodes and reads nothing else.
class DsPriorityHeap {
public:
    struct Node {
        double key;
        int32_t item;
    };
    static_assert(sizeof(Node) == 16, "four nodes to a cache line");

    DsPriorityHeap() = default;
    ~DsPriorityHeap();
    DsPriorityHeap(const DsPriorityHeap&) = delete;
    DsPriorityHeap& operator=(const DsPriorityHeap&) = delete;

    // The heap of keys[0 .. count - 1], item i keyed keys[i].
    void Build(const double* keys, int32_t count);
    // Item `count` (one past the last) joins with the key.
    void Push(double key);
    // Takes item k out; the last item, if it is not k, is renumbered k (the queue's move into the hole).
    void RemoveMovingLast(int32_t k);
    void Rekey(int32_t item, double key);
    bool Empty() const { return size_ == 0; }

    // The item the queue's scan picks (the first index whose key is lower than the running pick's by
    // more than epsilon, scanning up from item 0), when the heap can tell it: the lowest index among
    // the keys within epsilon of the least, when every one of those beats every other key. -1 when
    // it cannot (near-equal keys of both kinds), for the caller to scan. epsilon is finite, >= 0.
    int32_t ScanPick(double epsilon) const;
    // The least key's lowest item, the scan's pick when keys compare exactly, or when no other key
    // is within epsilon of the least.
    int32_t Top() const { return nodes_[0].item; }
    double TopKey() const { return nodes_[0].key; }
    // Whether neither child of the top is within epsilon of it: then no key is.
    bool TopAlone(double epsilon) const {
        for (size_t child = 1; child <= kArity && child < size_; ++child)
            if (!(nodes_[0].key - nodes_[child].key < -epsilon)) return false;
        return true;
    }

private:
    static constexpr size_t kArity = 4;
    static constexpr size_t kLine = 64;
    // The block starts this many nodes before the top, on a line's start: node i's children
    // (4i + 1 .. 4i + 4) then fill the line at node 4i + 4 of the block, so a level costs one line.
    static constexpr size_t kLead = kArity - 1;
    Node* nodes_ = nullptr;  // owned block (kLead + capacity_ nodes, line-aligned), offset by kLead
    size_t size_ = 0;
    size_t capacity_ = 0;
    std::vector<int32_t> place_;  // place_[item]: the item's node
    mutable std::vector<size_t> walk_;  // ScanPick's nodes still to visit

    static bool Before(const Node& a, const Node& b) { return a.key < b.key || (a.key == b.key && a.item < b.item); }
    void Put(size_t at, const Node& n) {
        nodes_[at] = n;
        place_[size_t(n.item)] = int32_t(at);
    }
    void Reserve(size_t n);
    void SiftUp(size_t at);
    void SiftDown(size_t at);
    // Sifts the node at `at` whichever way its key now needs.
    void Settle(size_t at);
};

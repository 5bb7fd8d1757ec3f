// library/ds/ds_priority_heap.cpp: DsPriorityHeap: sifting, removal with the queue's renumbering, and the scan's pick read off the top.
#include "library/ds/ds_priority_heap.h"

#include <cstring>
#include <limits>
#include <new>

DsPriorityHeap::~DsPriorityHeap() {
    if (nodes_) ::operator delete(nodes_ - kLead, std::align_val_t(kLine));
}

void DsPriorityHeap::Reserve(size_t n) {
    if (n <= capacity_) return;
    const size_t capacity = n < 2 * capacity_ ? 2 * capacity_ : (n < 16 ? 16 : n);
    Node* block = static_cast<Node*>(::operator new(sizeof(Node) * (kLead + capacity), std::align_val_t(kLine)));
    if (nodes_) {
        std::memcpy(static_cast<void*>(block + kLead), nodes_, sizeof(Node) * size_);
        ::operator delete(nodes_ - kLead, std::align_val_t(kLine));
    }
    nodes_ = block + kLead;
    capacity_ = capacity;
}

void DsPriorityHeap::Build(const double* keys, int32_t count) {
    Reserve(size_t(count));
    size_ = size_t(count);
    place_.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) Put(size_t(i), Node{keys[i], i});
    for (size_t at = size_ / kArity + 1; at-- > 0;) SiftDown(at);
}

void DsPriorityHeap::SiftUp(size_t at) {
    const Node n = nodes_[at];
    while (at > 0) {
        const size_t parent = (at - 1) / kArity;
        if (!Before(n, nodes_[parent])) break;
        Put(at, nodes_[parent]);
        at = parent;
    }
    Put(at, n);
}

void DsPriorityHeap::SiftDown(size_t at) {
    const Node n = nodes_[at];
    const size_t size = size_;
    for (;;) {
        const size_t first = kArity * at + 1;
        if (first >= size) break;
        size_t child;
        if (first + kArity <= size) {
            // The next level's four lines lie together: fetched while this one is compared, the
            // line the sift goes on to is on its way.
            for (size_t next = kArity * first + 1, l = 0; l < kArity && next < size; ++l, next += kArity)
                __builtin_prefetch(nodes_ + next);
            child = first;
            for (size_t c = first + 1; c < first + kArity; ++c)
                if (Before(nodes_[c], nodes_[child])) child = c;
        } else {
            child = first;
            for (size_t c = first + 1; c < size; ++c)
                if (Before(nodes_[c], nodes_[child])) child = c;
        }
        if (!Before(nodes_[child], n)) break;
        Put(at, nodes_[child]);
        at = child;
    }
    Put(at, n);
}

void DsPriorityHeap::Settle(size_t at) {
    if (at > 0 && Before(nodes_[at], nodes_[(at - 1) / kArity])) {
        SiftUp(at);
    } else {
        SiftDown(at);
    }
}

void DsPriorityHeap::Push(double key) {
    const int32_t item = int32_t(place_.size());
    Reserve(size_ + 1);
    nodes_[size_] = Node{key, item};
    place_.push_back(int32_t(size_));
    SiftUp(size_++);
}

void DsPriorityHeap::RemoveMovingLast(int32_t k) {
    const size_t at = size_t(place_[size_t(k)]);
    const Node tail = nodes_[--size_];
    if (at < size_) {
        Put(at, tail);
        Settle(at);
    }
    const int32_t last = int32_t(place_.size()) - 1;
    if (k != last) {
        // The last item takes k's number: a lower index, so it can only rise among equal keys.
        const size_t moved = size_t(place_[size_t(last)]);
        nodes_[moved].item = k;
        place_[size_t(k)] = int32_t(moved);
        SiftUp(moved);
    }
    place_.pop_back();
}

void DsPriorityHeap::Rekey(int32_t item, double key) {
    const size_t at = size_t(place_[size_t(item)]);
    nodes_[at].key = key;
    Settle(at);
}

// The scan keeps its pick p until a key k with k - p < -epsilon. Let m be the least key and the band
// the keys k with not (m - k < -epsilon): a pick in the band is never replaced (a key that beat it
// would make m beat it), and the scan always ends in the band (once past an item keyed m, its pick
// is m's or one m does not beat). So it ends at the band item where it first enters the band. When
// the band's greatest key beats the least key outside it, every band key beats every pick outside,
// and the scan enters at the band's lowest index. The band is a subtree at the top of the heap, and
// the least key outside it is a child of one of its nodes.
int32_t DsPriorityHeap::ScanPick(double epsilon) const {
    const double least = nodes_[0].key;
    double greatest = least;
    double outside = std::numeric_limits<double>::infinity();
    bool anyOutside = false;
    int32_t lowest = nodes_[0].item;
    // Each band node's children are looked at once.
    walk_.clear();
    walk_.push_back(0);
    const size_t size = size_;
    while (!walk_.empty()) {
        const size_t at = walk_.back();
        walk_.pop_back();
        for (size_t child = kArity * at + 1; child <= kArity * at + kArity && child < size; ++child) {
            const Node& n = nodes_[child];
            if (least - n.key < -epsilon) {
                anyOutside = true;
                if (n.key < outside) outside = n.key;
                continue;
            }
            if (n.key > greatest) greatest = n.key;
            if (n.item < lowest) lowest = n.item;
            walk_.push_back(child);
        }
    }
    if (!anyOutside || greatest - outside < -epsilon) return lowest;
    return -1;
}

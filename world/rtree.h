// world/rtree.h: RTree, an R-tree of data pointers by integer rectangle with the quadratic split and pooled nodes.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/memory_manager.h"

// Edges are inclusive: rectangles that only touch overlap. Areas carry no +1, so a point has area 0.
// Main thread only. Nodes come from blocks of `blockSize` nodes and go back to a free list; blocks are
// freed with the tree, so moving entries allocates nothing once the pool is warm.
template <class DATA, class ELEM, class REAL, int MAXN, int MINN>
class RTree {
public:
    struct Rect {
        ELEM minX, minY, maxX, maxY;
    };
    struct Node;
    // The level of the node holding the branch decides which of `child` and `data` counts. In an
    // internal node `rect` is the cover of everything below `child`; inserts and removals keep it
    // so, and searches skip a whole subtree on the strength of it.
    struct Branch {
        Rect rect;
        Node* child;  // internal nodes
        DATA data;    // leaves
    };
    // Each child is exactly one level below its parent, so all leaves share level 0. Slots at or
    // past `count` hold leftovers and must not be read as entries.
    struct Node {
        int32_t count;
        int32_t level;  // 0 leaf
        Branch branch[MAXN];
    };

    explicit RTree(int32_t blockSize) : blockSize_(blockSize < 1 ? 1 : blockSize) {
        root_ = TakeNode();
        // TakeNode hands out level -1, and an insert needs a root at level 0 to stop at.
        root_->level = 0;
    }
    ~RTree() {
        while (blocks_) {
            // Read before the block goes. Nodes are released with their block and no destructor
            // runs on `data`, so the tree never owns what its entries point to.
            Block* next = blocks_->next;
            MemoryManager_Free(blocks_);
            blocks_ = next;
        }
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    static bool Overlap(const Rect& a, const Rect& b) {
        return a.maxX >= b.minX && b.maxX >= a.minX && a.maxY >= b.minY && b.maxY >= a.minY;
    }

    // Nothing looks for an existing entry: data inserted twice is stored twice, and each Remove
    // takes out one of them.
    void Insert(const Rect& rect, DATA data) {
        Branch b{rect, nullptr, data};
        InsertAtLevel(b, 0);
    }

    // True when the entry was found and removed. With `retry`, a miss is searched again over the
    // root's cover, so an entry stored under a stale rectangle still goes.
    bool Remove(const Rect& rect, DATA data, bool retry) {
        Node* queue = nullptr;
        bool found = RemoveIn(rect, data, root_, &queue);
        // Cover reads branch 0, so an empty root must not get here. A miss queues nothing, so the
        // second search starts with an empty queue.
        if (!found && retry && root_->count > 0) found = RemoveIn(Cover(root_), data, root_, &queue);
        if (!found) return false;
        while (queue) {
            Node* node = queue;
            queue = Link(node);
            // Branches go back in at the level they came from, so a subtree from a level 1 node
            // hangs under a level 1 node again and all leaves stay level. The node is returned
            // only afterwards: a split during reinsertion may take a node from the free list and
            // would overwrite branches still to be read.
            for (int32_t i = 0; i < node->count; ++i) InsertAtLevel(node->branch[i], node->level);
            ReturnNode(node);
        }
        // Tested after the reinsertions, which may have given the root more branches. A root with
        // one child narrows nothing, so the child takes its place.
        if (root_->count == 1 && root_->level > 0) {
            Node* old = root_;
            root_ = old->branch[0].child;
            ReturnNode(old);
        }
        return true;
    }

    // Calls `callback(data)` for every leaf entry overlapping the rectangle until it answers false;
    // the number of overlapping entries met.
    template <class F>
    int32_t Search(ELEM minX, ELEM minY, ELEM maxX, ELEM maxY, F&& callback) const {
        // The callback must not insert or remove: the walk holds node pointers and branch indices.
        // The count includes the entry at which the callback answered false.
        const Rect r{minX, minY, maxX, maxY};
        int32_t found = 0;
        SearchIn(root_, r, found, callback);
        return found;
    }

    // The same with a coarse segment filter in place of the overlap; the callback makes the exact test.
    template <class F>
    int32_t SearchSegment(ELEM x1, ELEM y1, ELEM x2, ELEM y2, F&& callback) const {
        Segment s;
        // Puts the end with the smaller x first, so dx is never negative, which SegmentMeets
        // relies on. From (10, 2) to (4, 8) becomes x0 4, y0 8, dx 6, dy -6; a vertical segment
        // has dx 0.
        if (x1 < x2) {
            s = {REAL(x1), REAL(y1), REAL(x2 - x1), REAL(y2 - y1)};
        } else {
            s = {REAL(x2), REAL(y2), REAL(x1 - x2), REAL(y1 - y2)};
        }
        int32_t found = 0;
        SegmentIn(root_, s, found, callback);
        return found;
    }

    int32_t RootLevel() const { return root_->level; }
    // The cover of every entry; all zero for an empty tree.
    Rect RootCover() const { return root_->count > 0 ? Cover(root_) : Rect{0, 0, 0, 0}; }

private:
    // A block's nodes follow its header.
    struct alignas(alignof(Node)) Block {
        Block* next;
        int32_t used;
    };
    // Block is aligned as Node is, so its size is a multiple of that alignment and the node right
    // behind the header is aligned too.
    static Node* NodesOf(Block* block) { return reinterpret_cast<Node*>(block + 1); }
    struct Segment {
        REAL x0, y0, dx, dy;
    };

    // A queued node's link rides in its spare branch slot beyond the count; queued nodes are short
    // of branches, so slot MAXN - 1 is free.
    static Node* Link(Node* node) { return node->branch[MAXN - 1].child; }

    Node* TakeNode() {
        Node* node;
        // Returned nodes are used first. Otherwise only the newest block can have unused nodes,
        // since another is made only when that one is full.
        if (free_) {
            node = free_;
            free_ = free_->branch[0].child;
        } else {
            if (!blocks_ || blocks_->used == blockSize_) {
                const size_t size = sizeof(Block) + sizeof(Node) * size_t(blockSize_);
                auto* block = static_cast<Block*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
                // Callers use the node unchecked, so a failed allocation ends the program here.
                if (!block) std::abort();
                block->next = blocks_;
                block->used = 0;
                blocks_ = block;
            }
            node = &NodesOf(blocks_)[blocks_->used++];
        }
        node->count = 0;
        node->level = -1;
        return node;
    }
    // Overwrites the child of branch 0 with the free list's link, so the caller must be done with
    // the node's branches.
    void ReturnNode(Node* node) {
        node->branch[0].child = free_;
        free_ = node;
    }

    // The sides are multiplied as REAL, so the product is not bound by the range of ELEM. A
    // rectangle with one side of length 0 has area 0 like a point.
    static REAL Area(const Rect& r) { return REAL(r.maxX - r.minX) * REAL(r.maxY - r.minY); }
    static Rect Union(const Rect& a, const Rect& b) {
        return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
    }
    // The node must have at least one branch.
    static Rect Cover(const Node* node) {
        Rect r = node->branch[0].rect;
        for (int32_t i = 1; i < node->count; ++i) r = Union(r, node->branch[i].rect);
        return r;
    }

    // `level` is that of the node which receives the branch: 0 for data, higher for a subtree put
    // back by Remove. It must not exceed the root's level. When the root splits, a new root is set
    // over both halves, so the tree grows at the top and the leaves keep their level.
    void InsertAtLevel(const Branch& b, int32_t level) {
        Node* split = nullptr;
        if (InsertIn(b, root_, &split, level)) {
            Node* top = TakeNode();
            top->level = root_->level + 1;
            top->branch[0] = Branch{Cover(root_), root_, DATA()};
            top->branch[1] = Branch{Cover(split), split, DATA()};
            top->count = 2;
            root_ = top;
        }
    }

    // True when the node split; `split` then holds the new sibling.
    bool InsertIn(const Branch& b, Node* node, Node** split, int32_t level) {
        if (node->level > level) {
            const int32_t index = PickBranch(b.rect, node);
            Node* other = nullptr;
            Branch& chosen = node->branch[index];
            if (!InsertIn(b, chosen.child, &other, level)) {
                // The child only gained `b`, so widening the rectangle is enough.
                chosen.rect = Union(b.rect, chosen.rect);
                return false;
            }
            // The split moved part of the child's entries to the sibling, so the cover is taken
            // afresh and may shrink. This must come before AddBranch, which may split this node
            // and copy its branches elsewhere.
            chosen.rect = Cover(chosen.child);
            return AddBranch(Branch{Cover(other), other, DATA()}, node, split);
        }
        return AddBranch(b, node, split);
    }

    bool AddBranch(const Branch& b, Node* node, Node** split) {
        if (node->count < MAXN) {
            node->branch[node->count++] = b;
            return false;
        }
        Split(node, b, split);
        return true;
    }

    // Takes the branch whose area grows least, and on a tie the smaller one. For (1,1,2,2), the
    // covers (0,0,10,10) and (0,0,4,4) both grow by 0, so the second wins with area 16 against
    // 100.
    static int32_t PickBranch(const Rect& r, const Node* node) {
        int32_t best = 0;
        REAL bestGrowth = 0, bestArea = 0;
        for (int32_t i = 0; i < node->count; ++i) {
            const Rect& cur = node->branch[i].rect;
            const REAL area = Area(cur);
            const REAL growth = Area(Union(r, cur)) - area;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
                best = i;
                bestGrowth = growth;
                bestArea = area;
            }
        }
        return best;
    }

    void Split(Node* node, const Branch& extra, Node** split) {
        constexpr int32_t kTotal = MAXN + 1;
        Branch entries[kTotal];
        // Works on a copy because the node's own array is refilled at the end.
        for (int32_t i = 0; i < MAXN; ++i) entries[i] = node->branch[i];
        entries[MAXN] = extra;
        REAL areas[kTotal];
        for (int32_t i = 0; i < kTotal; ++i) areas[i] = Area(entries[i].rect);

        int32_t group[kTotal];
        for (int32_t& g : group) g = -1;
        int32_t seedA = 0, seedB = 1;
        bool any = false;
        REAL worst = 0;
        for (int32_t i = 0; i < kTotal - 1; ++i) {
            for (int32_t j = i + 1; j < kTotal; ++j) {
                // The seeds are the pair that would waste most area together. (0,0,1,1) and
                // (9,0,10,1) have a union of 10 and waste 8. Overlapping rectangles can give a
                // negative waste, so `any` lets the first pair in whatever its value.
                const REAL waste = Area(Union(entries[i].rect, entries[j].rect)) - areas[i] - areas[j];
                if (!any || waste > worst) {
                    any = true;
                    worst = waste;
                    seedA = i;
                    seedB = j;
                }
            }
        }
        Rect cover[2] = {entries[seedA].rect, entries[seedB].rect};
        REAL coverArea[2] = {areas[seedA], areas[seedB]};
        int32_t count[2] = {1, 1};
        group[seedA] = 0;
        group[seedB] = 1;
        // A group stops growing here so that the other can still reach MINN. With MAXN 8 and MINN
        // 4 there are 9 entries and the limit is 5, which leaves 4.
        constexpr int32_t kLimit = kTotal - MINN;
        while (count[0] + count[1] < kTotal && count[0] < kLimit && count[1] < kLimit) {
            int32_t chosen = -1, chosenGroup = 0;
            REAL biggest = 0;
            for (int32_t i = 0; i < kTotal; ++i) {
                if (group[i] != -1) continue;
                const REAL g0 = Area(Union(entries[i].rect, cover[0])) - coverArea[0];
                const REAL g1 = Area(Union(entries[i].rect, cover[1])) - coverArea[1];
                // The entry that cares most about its group is placed first: growths of 2 and 10
                // give a difference of 8 and group 0. Equal differences go to the entry whose
                // preferred group is smaller.
                REAL diff = g1 - g0;
                const int32_t preferred = diff >= 0 ? 0 : 1;
                if (diff < 0) diff = -diff;
                if (chosen < 0 || diff > biggest || (diff == biggest && count[preferred] < count[chosenGroup])) {
                    chosen = i;
                    chosenGroup = preferred;
                    biggest = diff;
                }
            }
            group[chosen] = chosenGroup;
            cover[chosenGroup] = Union(cover[chosenGroup], entries[chosen].rect);
            coverArea[chosenGroup] = Area(cover[chosenGroup]);
            ++count[chosenGroup];
        }
        // The covers are not updated for these leftovers; the callers compute them from the
        // finished nodes.
        const int32_t rest = count[0] >= kLimit ? 1 : 0;
        for (int32_t& g : group) {
            if (g == -1) g = rest;
        }
        Node* other = TakeNode();
        other->level = node->level;
        node->count = 0;
        for (int32_t i = 0; i < kTotal; ++i) {
            Node* into = group[i] == 0 ? node : other;
            into->branch[into->count++] = entries[i];
        }
        *split = other;
    }

    // The last branch fills the gap, so order is not kept and a loop over the node must not go on
    // by index afterwards.
    static void Disconnect(Node* node, int32_t index) {
        node->branch[index] = node->branch[node->count - 1];
        --node->count;
    }

    // The rectangle only steers the descent; a leaf entry is matched by its data alone. Every
    // overlapping child is tried until one has it.
    bool RemoveIn(const Rect& rect, DATA data, Node* node, Node** queue) {
        if (node->level > 0) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (!Overlap(rect, node->branch[i].rect)) continue;
                Node* child = node->branch[i].child;
                if (!RemoveIn(rect, data, child, queue)) continue;
                if (child->count >= MINN) {
                    node->branch[i].rect = Cover(child);
                } else {
                    // Dropping the child may leave this node short as well, in which case its own
                    // caller queues it. The root has no caller here, so it is never queued and may
                    // hold fewer than MINN.
                    child->branch[MAXN - 1].child = *queue;
                    *queue = child;
                    Disconnect(node, i);
                }
                return true;
            }
            return false;
        }
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branch[i].data == data) {
                Disconnect(node, i);
                return true;
            }
        }
        return false;
    }

    template <class F>
    static bool SearchIn(const Node* node, const Rect& r, int32_t& found, F& callback) {
        // False means the callback asked to stop, and it is passed up through every level; true
        // means the walk may go on.
        if (node->level > 0) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (Overlap(r, node->branch[i].rect) && !SearchIn(node->branch[i].child, r, found, callback))
                    return false;
            }
            return true;
        }
        for (int32_t i = 0; i < node->count; ++i) {
            if (!Overlap(r, node->branch[i].rect)) continue;
            ++found;
            if (!callback(node->branch[i].data)) return false;
        }
        return true;
    }

    static bool SegmentMeets(const Segment& s, const Rect& r) {
        const REAL x0 = s.x0, y0 = s.y0, x1 = s.x0 + s.dx, y1 = s.y0 + s.dy;
        const REAL minX = REAL(r.minX), maxX = REAL(r.maxX), minY = REAL(r.minY), maxY = REAL(r.maxY);
        // A box reaches to the far side of its last pixel: one with maxX 9 still meets a segment
        // starting at 9.5, but not one starting at 10.
        if (x0 >= maxX + 1 || minX > x1) return false;
        if ((y0 < y1 ? y0 : y1) >= maxY + 1 || minY > (y0 > y1 ? y0 : y1)) return false;
        // The segment's heights where it enters and leaves the box's columns, with a pixel to spare
        // on each side: coarse, but it never drops a box the segment crosses.
        REAL ya = y0, yb = y1;
        // For a vertical segment there is no slope, and the whole height range stands. Otherwise,
        // (0,0) to (10,10) against a box of x 6 to 7 and y 0 to 1 gives heights 6 and 8, both past
        // maxY + 2 = 3, so the box is dropped although the extents overlap.
        if (s.dx > 0) {
            const REAL slope = s.dy / s.dx;
            if (minX > x0) ya = y0 + slope * (minX - x0);
            if (x1 > maxX + 1) yb = y0 + slope * (maxX + 1 - x0);
        }
        if (ya < minY - 1 && yb < minY - 1) return false;
        if (ya >= maxY + 2 && yb >= maxY + 2) return false;
        return true;
    }

    template <class F>
    static bool SegmentIn(const Node* node, const Segment& s, int32_t& found, F& callback) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (!SegmentMeets(s, node->branch[i].rect)) continue;
            if (node->level > 0) {
                if (!SegmentIn(node->branch[i].child, s, found, callback)) return false;
            } else {
                ++found;
                if (!callback(node->branch[i].data)) return false;
            }
        }
        return true;
    }

    int32_t blockSize_;
    // Newest first; the head is the one TakeNode carves nodes from.
    Block* blocks_ = nullptr;
    // Chained through the child of branch 0.
    Node* free_ = nullptr;
    Node* root_ = nullptr;
};

// tests/world/rtree_test.cpp: the spatial tree: inclusive overlap, splits and levels, removal with and without the retry, early stops, and agreement with a brute-force scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "world/rtree.h"

namespace {

using Tree = RTree<int*, int32_t, float, 6, 2>;

// The callback returns true to keep the search going. The order in which the tree meets entries
// depends on how its nodes split, so the pointers are sorted by address, which makes two results
// comparable with ==.
std::vector<int*> Found(const Tree& tree, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::vector<int*> out;
    tree.Search(x1, y1, x2, y2, [&](int* d) {
        out.push_back(d);
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RTree, RectanglesThatOnlyTouchOverlap) {
    Tree tree(4);
    int a = 0;
    tree.Insert({0, 0, 10, 10}, &a);
    // The query shares only x = 10 with the box, and its y range 0..5 lies within 0..10. Starting
    // at x = 11 misses, so both ends of a rectangle count as part of it.
    EXPECT_EQ(Found(tree, 10, 0, 20, 5).size(), 1u) << "right edge on left edge";
    EXPECT_EQ(Found(tree, 0, 10, 5, 12).size(), 1u) << "bottom edge on top edge";
    EXPECT_TRUE(Found(tree, 11, 0, 20, 5).empty());
}

TEST(RTree, SplitsKeepEveryEntryAndAddLevels) {
    Tree tree(2);  // small blocks: the pool grows many times
    std::vector<int> data(7);
    // Six disjoint boxes, 0..5, 10..15 up to 50..55, exactly fill the root leaf, so the level is
    // still 0 before the seventh insert.
    for (int i = 0; i < 6; ++i) tree.Insert({i * 10, 0, i * 10 + 5, 5}, &data[size_t(i)]);
    EXPECT_EQ(tree.RootLevel(), 0);
    tree.Insert({60, 0, 65, 5}, &data[6]);
    EXPECT_EQ(tree.RootLevel(), 1) << "the seventh entry splits the root leaf";
    EXPECT_EQ(Found(tree, 0, 0, 100, 100).size(), 7u);
}

// A leaf finds its entry by data alone; the rectangle only steers the descent through internal nodes.
TEST(RTree, RemoveNeedsTheRetryForAStaleRectangle) {
    Tree tree(8);
    std::vector<int> data(30);
    int missing = 0;
    for (int i = 0; i < 30; ++i) tree.Insert({i * 10, 0, i * 10 + 4, 4}, &data[size_t(i)]);
    ASSERT_GE(tree.RootLevel(), 1);
    // The boxes end at x = 294 and y = 4, so a descent steered by 5000 enters no child of the
    // root. With the last argument true, the same key succeeds below.
    EXPECT_FALSE(tree.Remove({5000, 5000, 5004, 5004}, &data[0], false)) << "the stale box meets no subtree";
    EXPECT_FALSE(tree.Remove({0, 0, 4, 4}, &missing, true)) << "not in the tree: nothing changes";
    EXPECT_EQ(Found(tree, -10, -10, 1000, 200).size(), 30u);
    EXPECT_TRUE(tree.Remove({5000, 5000, 5004, 5004}, &data[0], true));
    EXPECT_EQ(Found(tree, -10, -10, 1000, 200).size(), 29u);
    EXPECT_TRUE(Found(tree, 0, 0, 4, 4).empty());
}

TEST(RTree, AFalseAnswerStopsTheSearchAtOnce) {
    Tree tree(8);
    std::vector<int> data(20);
    for (int i = 0; i < 20; ++i) tree.Insert({i, i, i + 1, i + 1}, &data[size_t(i)]);
    int calls = 0;
    // The query covers all 20 boxes, yet Search returns 1: the entry whose callback answered false
    // is itself counted.
    EXPECT_EQ(tree.Search(0, 0, 100, 100, [&](int*) { return ++calls, false; }), 1);
    EXPECT_EQ(calls, 1);
}

TEST(RTree, RemovalsShrinkTheTreeAndReinsertOrphans) {
    Tree tree(16);
    std::vector<int> data(200);
    for (int i = 0; i < 200; ++i) tree.Insert({i * 3, 0, i * 3 + 2, 2}, &data[size_t(i)]);
    const int32_t tall = tree.RootLevel();
    // With six entries to a node, a root at level 1 reaches at most 6 * 6 = 36 entries, so 200
    // need level 2 or higher.
    EXPECT_GE(tall, 2);
    // The retry is off, so each removal depends on the internal boxes still covering their entries
    // after earlier removals merged or reinserted nodes.
    for (int i = 0; i < 198; ++i) ASSERT_TRUE(tree.Remove({i * 3, 0, i * 3 + 2, 2}, &data[size_t(i)], false)) << i;
    EXPECT_LT(tree.RootLevel(), tall) << "a root left with one child loses a level";
    EXPECT_EQ(Found(tree, 0, 0, 1000, 10), (std::vector<int*>{&data[198], &data[199]}));
}

// Random inserts, moves and removals against a plain list; searches must agree exactly.
TEST(RTree, AgreesWithABruteForceScan) {
    Tree tree(32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pos(0, 500), size(0, 30);
    struct Entry {
        Tree::Rect r;
        bool in;
    };
    std::vector<int> ids(300);
    std::vector<Entry> entries(300);
    auto randomRect = [&] {
        const int32_t x = pos(rng), y = pos(rng);
        // The sizes start at 0, so min never exceeds max, and a box may shrink to a line or a
        // single point.
        return Tree::Rect{x, y, x + size(rng), y + size(rng)};
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        entries[i] = {randomRect(), true};
        tree.Insert(entries[i].r, &ids[i]);
    }
    for (int round = 0; round < 2000; ++round) {
        const size_t i = size_t(rng() % ids.size());
        // An entry that is in the tree is removed before it can be inserted again, so each pointer
        // is stored at most once. When round is a multiple of 3 it stays out, which leaves gaps
        // for later rounds to fill.
        if (entries[i].in) {
            // Half the removals give a stale box.
            const Tree::Rect key = round % 2 ? entries[i].r : randomRect();
            ASSERT_TRUE(tree.Remove(key, &ids[i], true));
            entries[i].in = false;
        }
        if (round % 3) {
            entries[i] = {randomRect(), true};
            tree.Insert(entries[i].r, &ids[i]);
        }
        if (round % 50 == 0) {
            const Tree::Rect q = randomRect();
            std::vector<int*> expect;
            for (size_t k = 0; k < ids.size(); ++k) {
                // The scan uses the tree's own Overlap, so both sides treat touching edges alike.
                if (entries[k].in && Tree::Overlap(entries[k].r, q)) expect.push_back(&ids[k]);
            }
            std::sort(expect.begin(), expect.end());
            ASSERT_EQ(Found(tree, q.minX, q.minY, q.maxX, q.maxY), expect) << "round " << round;
        }
    }
}

// The segment filter is coarse: it may accept extra boxes but never drops one the segment crosses.
TEST(RTree, SegmentSearchKeepsEveryCrossedBox) {
    Tree tree(8);
    std::vector<int> data(100);
    for (int i = 0; i < 100; ++i) {
        // The grid has a pitch of 20 with boxes covering 10 units, leaving gaps at 10..19. Entry
        // 37, for example, spans (140, 60) to (149, 69).
        const int32_t x = (i % 10) * 20, y = (i / 10) * 20;
        tree.Insert({x, y, x + 9, y + 9}, &data[size_t(i)]);
    }
    std::vector<int*> met;
    tree.SearchSegment(0, 0, 199, 199, [&](int* d) {
        met.push_back(d);
        return true;
    });
    for (int k = 0; k < 10; ++k) {
        // Index k * 11 has equal column and row: 33 is the box at (60, 60). Only presence is
        // checked, since extra boxes are allowed.
        EXPECT_NE(std::find(met.begin(), met.end(), &data[size_t(k * 11)]), met.end()) << "diagonal box " << k;
    }
    std::vector<int*> none;
    tree.SearchSegment(0, 15, 199, 15, [&](int* d) {
        none.push_back(d);
        return true;
    });
    EXPECT_TRUE(none.empty()) << "a horizontal line in the gap between rows";
}

}  // namespace

// tests/core/hash_map_test.cpp: the text hash, growth, replacement, iteration and key comparison of OpenHashMap.
#include "core/hash_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

TEST(MurmurHash3, PublishedVectors) {
    struct Case {
        const char* text;
        uint32_t seed;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {"a", 0x9747B28C, 0x7FA09EA6},
        {"ab", 0x9747B28C, 0x74875592},
        {"abc", 0x9747B28C, 0xC84A62DD},
        {"abcd", 0x9747B28C, 0xF0478627},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MurmurHash3(c.text, int32_t(std::strlen(c.text)), c.seed), c.hash);
    }
    const uint8_t zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(MurmurHash3(zeros, 4, 0), 0x2362F9DEu);
    EXPECT_EQ(String_HashText("abc"), MurmurHash3("abc", 3, 0));
    EXPECT_EQ(String_HashText(nullptr), 0u);
    EXPECT_TRUE(String_Equal("abc", "abc"));
    EXPECT_FALSE(String_Equal("abc", "abd"));
    EXPECT_TRUE(String_Equal(nullptr, ""));
}

TEST(OpenHashMap, ThresholdGrowthAndReplacement) {
    OpenHashMap_Int<int32_t> map;
    map.Init(8);
    EXPECT_EQ(map.threshold, 4);
    for (int32_t k = 0; k < 5; ++k) map.Insert(k * 8, k);  // one home slot: every probe path is used
    EXPECT_EQ(map.capacity, 8);
    EXPECT_EQ(map.count, 5);
    map.Insert(0, 100);  // an existing key: the map still grows first, the count stays
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.threshold, 9);
    EXPECT_EQ(map.count, 5);
    for (int32_t k = 1; k < 5; ++k) EXPECT_EQ(*map.Find(k * 8), k);
    EXPECT_EQ(*map.Find(0), 100);
    EXPECT_EQ(map.Find(1), nullptr);
}

TEST(OpenHashMap, IntegerKeysWithSharedOrZeroHashStayApart) {
    // -1 and 0x7FFFFFFF hash to 0 (the empty mark); 5 and 5 + 2^31 share a 31-bit hash.
    const int32_t keys[] = {-1, 0x7FFFFFFF, 0x7FFFFFFE, 0, 5, int32_t(5u + 0x80000000u)};
    OpenHashMap_Int<int32_t> map;
    map.Init(4);
    for (int32_t i = 0; i < int32_t(std::size(keys)); ++i) map.Insert(keys[i], i);
    EXPECT_EQ(map.count, int32_t(std::size(keys)));
    for (int32_t i = 0; i < int32_t(std::size(keys)); ++i) {
        SCOPED_TRACE(keys[i]);
        ASSERT_NE(map.Find(keys[i]), nullptr);
        EXPECT_EQ(*map.Find(keys[i]), i);
    }
}

// Integer keys are found in their home slot or the next without the probe, and by the probe past
// them; the last slot's next is slot 0. Keys k with (k + 1) mod 8 == 7 share home slot 7.
TEST(OpenHashMap, IntegerKeysAtAndPastTheirHomeSlotAcrossTheEnd) {
    OpenHashMap_Int<int32_t> map;
    map.Init(8);
    const int32_t keys[] = {6, 14, 22, 30};
    for (int32_t i = 0; i < 4; ++i) map.Insert(keys[i], i);
    ASSERT_EQ(map.capacity, 8);
    const int32_t slots[] = {7, 0, 1, 2};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(map.FindIndex(keys[i]), slots[i]);
        ASSERT_NE(map.Find(keys[i]), nullptr);
        EXPECT_EQ(*map.Find(keys[i]), i);
    }
    // Absent keys: one homed where the others are, one whose home holds a key of another home, and
    // the key 0 and -1, which an empty entry (key 0, hash 0) and the substitute for a zero hash must not match.
    for (int32_t absent : {38, -1, 0, int32_t(6u + 0x80000000u)}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(map.FindIndex(absent), -1);
        EXPECT_EQ(map.Find(absent), nullptr);
    }
    map.RemoveAt(map.FindIndex(6));  // 14 and 22 shift back toward home
    EXPECT_EQ(map.FindIndex(14), 7);
    EXPECT_EQ(map.FindIndex(22), 0);
    EXPECT_EQ(map.FindIndex(30), 1);
    EXPECT_EQ(map.FindIndex(6), -1);
}

// Two texts whose 31-bit hashes are equal, found by brute force over "n0", "n1", ...
std::pair<std::string, std::string> CollidingTexts() {
    std::unordered_map<int32_t, int> seen;
    for (int i = 0;; ++i) {
        std::string text = "n" + std::to_string(i);
        auto [it, added] = seen.emplace(TextKey::Hash(text.c_str()), i);
        if (!added) return {"n" + std::to_string(it->second), text};
    }
}

TEST(OpenHashMap, TextKeysCompareTheTexts) {
    const auto [a, b] = CollidingTexts();
    ASSERT_NE(a, b);
    ASSERT_EQ(TextKey::Hash(a.c_str()), TextKey::Hash(b.c_str()));

    OpenHashMap_String<int32_t> map;
    map.Init(8);
    map.Insert(a.c_str(), 1);
    EXPECT_EQ(map.FindIndex(b.c_str()), -1);
    EXPECT_EQ(map.FindIndexExact(b.c_str()), -1);
    map.Insert(b.c_str(), 2);
    map.Insert("", 3);  // hashes to 0, the empty mark
    EXPECT_EQ(map.count, 3);
    EXPECT_EQ(*map.Find(a.c_str()), 1);
    EXPECT_EQ(*map.Find(b.c_str()), 2);
    EXPECT_EQ(*map.Find(""), 3);

    // An equal text in another buffer is the same key.
    const std::string copy = a;
    map.Insert(copy.c_str(), 4);
    EXPECT_EQ(map.count, 3);
    EXPECT_EQ(*map.Find(a.c_str()), 4);
    EXPECT_EQ(map.entries[map.FindIndex(a.c_str())].key, a.c_str());  // the first key stays
}

TEST(OpenHashMap, IterationVisitsEveryEntryInSlotOrder) {
    OpenHashMap_Int<int32_t> map;
    EXPECT_EQ(map.FindIndex(3), -1);  // never initialised
    map.Init(16);
    for (int32_t k = 10; k < 17; ++k) map.Insert(k, k * 2);

    std::vector<int32_t> byNext;
    int32_t cursor = -1, key = 0;
    for (int32_t* v = map.Next(&cursor, &key); v; v = map.Next(&cursor, &key)) {
        EXPECT_EQ(*v, key * 2);
        EXPECT_EQ(map.FindIndex(key), cursor);
        byNext.push_back(key);
    }
    ASSERT_EQ(byNext.size(), 7u);
    for (int32_t n = 0; n < 7; ++n) {
        ASSERT_NE(map.GetNth(n, &key), nullptr);
        EXPECT_EQ(key, byNext[size_t(n)]);
    }
    EXPECT_EQ(map.GetNth(-1, &key), nullptr);
    EXPECT_EQ(map.GetNth(7, &key), nullptr);
}

// Random inserts, replacements and removals checked against std::unordered_map after every step.
TEST(OpenHashMap, AgreesWithAReferenceMapUnderChurn) {
    std::mt19937 random(12345);
    OpenHashMap_Int<int32_t> map;
    map.Init(8);
    std::unordered_map<int32_t, int32_t> reference;
    for (int step = 0; step < 20000; ++step) {
        const int32_t key = int32_t(random() % 3000) - 1500;
        if (random() % 4 == 0) {
            const int32_t at = map.FindIndex(key);
            ASSERT_EQ(at >= 0, reference.count(key) == 1);
            if (at >= 0) map.RemoveAt(at);
            reference.erase(key);
        } else {
            map.Insert(key, step);
            reference[key] = step;
        }
        ASSERT_EQ(map.count, int32_t(reference.size()));
    }
    for (int32_t key = -1600; key < 1600; ++key) {
        auto it = reference.find(key);
        int32_t* v = map.Find(key);
        ASSERT_EQ(v != nullptr, it != reference.end()) << key;
        if (v) {
            EXPECT_EQ(*v, it->second);
        }
    }
}

}  // namespace

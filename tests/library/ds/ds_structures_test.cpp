// tests/library/ds/ds_structures_test.cpp: the structure classes: growth, order, sorting, removal rules, map buckets and grid regions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "library/crc32.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

using Structures = DsFamily;

std::vector<std::string> Items(const CDS_List& l) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.count; ++i) {
        RValue copy;
        copy.CopyFrom(l.items[i]);
        out.push_back(DsFamily::Show(copy));
    }
    return out;
}

TEST_F(Structures, ListGrowsBySixteenThenByAnEighth) {
    CDS_List l;
    std::vector<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        RValue v = N(i);
        l.Add(&v);
        if (seen.empty() || seen.back() != l.capacity) seen.push_back(l.capacity);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
}

TEST_F(Structures, ListPositionRules) {
    CDS_List l;
    RValue x = N(9), a = N(1);
    l.Set(5, &x, nullptr);  // six items: five reals 0 and x
    EXPECT_EQ(Items(l), (std::vector<std::string>{"0", "0", "0", "0", "0", "9"}));
    l.Insert(6, &a);  // at count: appends
    l.Insert(8, &a);  // past count: nothing
    EXPECT_EQ(l.Size(), 7);
    l.Delete(0);
    l.Delete(99);
    EXPECT_EQ(l.Size(), 6);
    EXPECT_EQ(l.items[6].Kind(), kKindNumber);  // the vacated slot is a real 0
    l.ClearWithNested();
    RValue three = N(3);
    l.Set(3, &three, nullptr);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"undefined", "undefined", "undefined", "3"}));
}

TEST_F(Structures, SortOrdersRealsBeforeStringsAndReversesTiesDescending) {
    CDS_List l;
    for (RValue v : {N(2), S("b"), N(1), S("a")}) l.Add(&v);
    l.Sort(true);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"1", "2", "'a'", "'b'"}));
    l.Sort(false);
    EXPECT_EQ(Items(l), (std::vector<std::string>{"'b'", "'a'", "2", "1"}));

    // Equal within the precision: ascending keeps their order, descending reverses it.
    CDS_List ties;
    for (RValue v : {N(1.0), N(1.0 + 1e-12)}) ties.Add(&v);
    ties.Sort(true);
    EXPECT_EQ(ties.items[0].real, 1.0);
    ties.Sort(false);
    EXPECT_EQ(ties.items[0].real, 1.0 + 1e-12);
}

TEST_F(Structures, LongSortsMatchTheInsertionSort) {
    // Long lists of plain reals take a faster path; its result must be the insertion sort's, ties
    // (exact duplicates) included, and near-equal values must still go the insertion sort's way.
    for (const double spread : {1.0, 1e-9}) {
        for (const bool ascending : {true, false}) {
            CDS_List l;
            std::vector<std::pair<double, int>> reference;
            for (int i = 0; i < 200; ++i) {
                const double value = double((i * 7919) % 23) * spread;
                RValue v = N(value);
                v.flags = uint32_t(i);  // a tag to follow each item
                l.Add(&v);
                reference.push_back({value, i});
            }
            for (size_t i = 1; i < reference.size(); ++i)
                for (size_t j = i; j > 0; --j) {
                    const double d = reference[j - 1].first - reference[j].first;
                    const int r = std::fabs(d) <= 1e-8 ? 0 : (d < 0 ? -1 : 1);
                    if (ascending ? r <= 0 : r > 0) break;
                    std::swap(reference[j - 1], reference[j]);
                }
            l.Sort(ascending);
            for (int i = 0; i < 200; ++i) ASSERT_EQ(int(l.items[i].flags), reference[size_t(i)].second) << i;
        }
    }
}

TEST_F(Structures, FindIndexUsesThePrecision) {
    CDS_List l;
    RValue v = N(0.3);
    l.Add(&v);
    RValue near = N(0.300000005), far = N(0.3000001);
    EXPECT_EQ(l.FindIndex(&near), 0);
    EXPECT_EQ(l.FindIndex(&far), -1);
}

TEST_F(Structures, MapIteratesByBucketAndKeepsInsertionOrderInOne) {
    CDS_Map m;
    RValue one = N(1);
    m.Add(&(RValue&)texts.emplace_back(builtin_test::Text("a")), &one);
    m.Add(&(RValue&)texts.emplace_back(builtin_test::Text("b")), &one);
    EXPECT_EQ(Show([&] { RValue k; k.CopyFrom(m.FindFirst()->key); return k; }()), "'b'");

    CDS_Map single(1);
    for (const char* k : {"z", "a", "m"}) single.Add(&(RValue&)texts.emplace_back(builtin_test::Text(k)), &one);
    std::string order;
    for (DsMapEntry* e = single.FindFirst(); e; e = single.FindNext(&e->key)) order += RValue_StringText(&e->key);
    EXPECT_EQ(order, "zam");
}

TEST_F(Structures, MapDeleteComparesKeysNotOnlyHashes) {
    // A string and a real made of the same eight bytes hash alike but are different keys.
    RValue text = S("ABCDEFGH"), real;
    double d;
    std::memcpy(&d, "ABCDEFGH", 8);
    RValue_SetReal(&real, d);
    ASSERT_EQ(RValue_Hash(&text), RValue_Hash(&real));
    CDS_Map m;
    RValue one = N(1);
    m.Add(&real, &one);
    EXPECT_FALSE(m.Delete(&text));
    EXPECT_EQ(m.Size(), 1);
    EXPECT_TRUE(m.Add(&text, &one));
    EXPECT_TRUE(m.Delete(&text));
    EXPECT_TRUE(m.Exists(&real));
    EXPECT_FALSE(m.Exists(&text));
}

TEST_F(Structures, MapSurvivesManyKeysAndDeletions) {
    CDS_Map m;
    std::vector<RValue> keys;
    for (int i = 0; i < 5000; ++i) keys.push_back(builtin_test::Text(("key" + std::to_string(i)).c_str()));
    for (int i = 0; i < 5000; ++i) {
        RValue v = N(i);
        ASSERT_TRUE(m.Add(&keys[size_t(i)], &v));
    }
    for (int i = 0; i < 5000; i += 2) ASSERT_TRUE(m.Delete(&keys[size_t(i)]));
    for (int i = 0; i < 5000; ++i) {
        DsMapEntry* e = m.Find(&keys[size_t(i)]);
        ASSERT_EQ(e != nullptr, i % 2 == 1) << i;
        if (e) {
            EXPECT_EQ(e->value.real, i);
        }
    }
    int walked = 0;
    for (DsMapEntry* e = m.FindFirst(); e; e = m.FindNext(&e->key)) ++walked;
    EXPECT_EQ(walked, 2500);
    for (RValue& k : keys) RValue_Free(&k);
}

// Small maps keep no bucket array and big ones do; the order must not tell them apart, whether
// the map grows past the switch, shrinks below it or is cleared and filled again.
TEST_F(Structures, MapOrderIsTheSameSmallOrBigAndAcrossDeletions) {
    CDS_Map m;
    std::vector<RValue> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(builtin_test::Text(("k" + std::to_string(i * 7919)).c_str()));
    std::vector<int> live;  // insertion order of the keys in the map
    auto check = [&](const char* when) {
        std::vector<int> expected = live;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return (RValue_Hash(&keys[size_t(a)]) & 255u) < (RValue_Hash(&keys[size_t(b)]) & 255u);
        });
        std::vector<int> forward, backward;
        for (DsMapEntry* e = m.FindFirst(); e; e = m.FindNext(&e->key)) forward.push_back(int(e->value.real));
        for (DsMapEntry* e = m.FindLast(); e; e = m.FindPrevious(&e->key)) backward.insert(backward.begin(), int(e->value.real));
        EXPECT_EQ(forward, expected) << when;
        EXPECT_EQ(backward, expected) << when;
        EXPECT_EQ(m.Size(), int32_t(live.size())) << when;
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 60; ++i) {
            RValue v = N(i);
            ASSERT_TRUE(m.Add(&keys[size_t(i)], &v));
            live.push_back(i);
            if (i == 5 || i == 15 || i == 16 || i == 40) check("growing");
        }
        for (int i = 0; i < 60; i += 3) {
            ASSERT_TRUE(m.Delete(&keys[size_t(i)]));
            live.erase(std::find(live.begin(), live.end(), i));
        }
        check("after deletions");
        for (int i = 0; i < 60; i += 3) {
            RValue v = N(i);
            ASSERT_TRUE(m.Add(&keys[size_t(i)], &v));
            live.push_back(i);
        }
        check("after adding back");
        m.Clear();
        live.clear();
        check("cleared");
    }
    for (RValue& k : keys) RValue_Free(&k);
}

// Entries live in blocks the map owns and deleted ones are reused: a long run of adds, deletes,
// sets, copies, clears and text round trips, over string keys and real keys of the same digits,
// must keep what a plain model of the map says (bucket order, insertion order within a bucket).
TEST_F(Structures, MapEntryStorageKeepsOrderThroughReuseCopyClearAndText) {
    std::vector<RValue> keys;
    for (int i = 0; i < 300; ++i) keys.push_back(i % 2 ? N(i / 2) : builtin_test::Text(std::to_string(i / 2).c_str()));
    struct Live {
        int key;
        double value;
        int64_t order;
    };
    std::vector<Live> model;
    int64_t nextOrder = 0;
    CDS_Map m;
    auto found = [&](int k) { return std::find_if(model.begin(), model.end(), [&](const Live& l) { return l.key == k; }); };
    auto check = [&](const CDS_Map& map, int step) {
        std::vector<Live> expected = model;
        std::stable_sort(expected.begin(), expected.end(), [&](const Live& a, const Live& b) {
            const uint32_t ba = RValue_Hash(&keys[size_t(a.key)]) & 255u, bb = RValue_Hash(&keys[size_t(b.key)]) & 255u;
            return ba != bb ? ba < bb : a.order < b.order;
        });
        std::vector<std::pair<std::string, double>> want, got;
        for (const Live& l : expected) want.emplace_back(std::string(keys[size_t(l.key)].Kind() == kKindString ? "s" : "r") + std::to_string(l.key / 2), l.value);
        for (const DsMapEntry* e = map.FindFirst(); e; e = e->next) {
            const bool text = e->key.Kind() == kKindString;
            got.emplace_back(std::string(text ? "s" : "r") + (text ? RValue_StringText(&e->key) : std::to_string(int(e->key.real))), e->value.real);
        }
        ASSERT_EQ(got, want) << "step " << step;
        ASSERT_EQ(map.Size(), int32_t(model.size()));
        for (size_t k = 0; k < keys.size(); ++k) ASSERT_EQ(map.Exists(&keys[k]), found(int(k)) != model.end()) << "step " << step << " key " << k;
    };
    uint32_t seed = 71;
    auto draw = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 6000; ++step) {
        const int k = int(draw(uint32_t(keys.size())));
        RValue v = N(step);
        switch (draw(20)) {
            case 0:
                if (draw(8) == 0) {
                    m.Clear();
                    model.clear();
                }
                break;
            case 1: {
                CDS_Map copy(256);
                copy.Copy(&m);
                check(copy, step);
                m.Copy(&copy);
                break;
            }
            case 2: {
                const std::string text = m.WriteToString();
                ASSERT_TRUE(m.ReadFromString(text.c_str(), false));
                break;
            }
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
            case 8: {
                const bool had = found(k) != model.end();
                if (had) model.erase(found(k));
                ASSERT_EQ(m.Delete(&keys[size_t(k)]), had);
                break;
            }
            case 9: {
                m.Set(&keys[size_t(k)], &v, nullptr);
                if (found(k) != model.end()) found(k)->value = step;
                else model.push_back({k, double(step), nextOrder++});
                break;
            }
            default: {
                const bool added = found(k) == model.end();
                if (added) model.push_back({k, double(step), nextOrder++});
                ASSERT_EQ(m.Add(&keys[size_t(k)], &v), added);
            }
        }
        if (step % 97 == 0) check(m, step);
    }
    check(m, -1);
    // Emptied by deletes, then filled again.
    for (size_t k = 0; k < keys.size(); ++k) m.Delete(&keys[k]);
    model.clear();
    check(m, -2);
    for (int k = 0; k < 40; ++k) {
        RValue v = N(k);
        ASSERT_TRUE(m.Add(&keys[size_t(k)], &v));
        model.push_back({k, double(k), nextOrder++});
    }
    check(m, -3);
    for (RValue& k : keys) RValue_FreeIfNeeded(&k);
}

// A key asked for again with the record the map holds is answered from the entry it last found,
// without the walk. Every answer must be the walk's: the first entry in order whose hash matches
// and whose key compares equal. Each key kind is asked for through the map's own record and through
// a record made apart, while the map grows, loses entries (the remembered one too), takes duplicate
// keys through the plain append, is copied and cleared, and the precision changes.
TEST_F(Structures, MapLookUpsByAHeldRecordAnswerAsTheWalkDoes) {
    auto text = [&](const char* t) { return texts.emplace_back(builtin_test::Text(t)); };
    auto int64 = [](int64_t i) {
        RValue v;
        v.v64 = i;
        v.flags = 0;
        v.kind = kKindInt64;
        return v;
    };
    RValue flag, none, noText;
    flag.real = 1.0;
    flag.flags = 0;
    flag.kind = kKindBool;
    RValue_SetUndefined(&none);
    RValue_InitString(&noText, nullptr);
    texts.push_back(noText);
    double eightBytes;
    std::memcpy(&eightBytes, "ABCDEFGH", 8);
    RValue nulInside;
    RValue_SetUndefined(&nulInside);
    SharedString* nulRecord = SharedString::Create("ab\0cd", 5);
    RValue_SetSharedString(&nulInside, nulRecord);
    SharedString::Release(nulRecord);
    texts.push_back(nulInside);
    // Pairs of one key: the first is stored and asked for again, the second is an equal key made apart.
    const std::vector<std::pair<RValue, RValue>> kinds = {
        {text("word"), text("word")},
        {text("h\xC3\xA9llo \xE2\x82\xAC"), text("h\xC3\xA9llo \xE2\x82\xAC")},
        {text(""), noText},
        {N(0.3), N(0.1 + 0.2)},  // equal within the precision, hashed apart
        {N(1.2), N(1.6)},        // equal once the precision is 0.5
        {int64(5), N(5)},
        {flag, N(1)},
        {none, none},
        {text("ABCDEFGH"), N(eightBytes)},  // one hash, never equal
        // An index slot holds a text's first bytes: whole, filling them, and going on past them.
        {text("eleven_byte"), text("eleven_byte")},
        {text("twelve_bytes"), text("twelve_bytes")},
        {text("level_score_29685295"), text("level_score_29685295")},
        {nulInside, text("ab")},  // equal up to the first NUL, where the hash stops too
    };
    std::vector<RValue> asked;
    for (const auto& [held, apart] : kinds) {
        asked.push_back(held);
        asked.push_back(apart);
    }
    std::vector<RValue> fillers;  // to grow the map past its list and bucket forms
    for (int i = 0; i < 300; ++i) fillers.push_back(text(("f" + std::to_string(i)).c_str()));

    CDS_Map m;
    auto walk = [&](const RValue* key) -> DsMapEntry* {
        const uint32_t h = RValue_Hash(key);
        for (DsMapEntry* e = m.FindFirst(); e; e = e->next)
            if (e->hash == h && RValue_Compare(&e->key, key, DsPrecision) == 0) return e;
        return nullptr;
    };
    auto checkAll = [&](int step) {
        for (size_t k = 0; k < asked.size(); ++k) {
            DsMapEntry* want = walk(&asked[k]);
            // Twice: the first look-up may set what the second answers from.
            ASSERT_EQ(m.Find(&asked[k]), want) << "step " << step << " key " << k;
            ASSERT_EQ(m.Find(&asked[k]), want) << "step " << step << " key " << k;
            ASSERT_EQ(m.Exists(&asked[k]), want != nullptr) << "step " << step << " key " << k;
            // A record of the same text that has never been hashed: the look-up hashes it.
            if (asked[k].Kind() == kKindString && asked[k].str && asked[k].str->text) {
                RValue fresh = builtin_test::Text(asked[k].str->text);
                ASSERT_EQ(fresh.str->keyHash, 0u);
                ASSERT_EQ(m.Find(&fresh), want) << "step " << step << " key " << k;
                RValue_Free(&fresh);
            }
        }
        // The built-ins' two steps, the call-free one and the walk after it, with the entry last
        // found another key's (each pair's two records ask one after the other).
        for (size_t k = 0; k < asked.size(); ++k) {
            const uint32_t h = CDS_Map::QuickHash(&asked[k]);
            if (h == 0) continue;
            DsMapEntry* e = nullptr;
            if (!m.FindQuick(&asked[k], h, &e)) e = m.FindFrom(&asked[k], e);
            ASSERT_EQ(e, walk(&asked[k])) << "step " << step << " key " << k;
        }
    };
    {
        // What is remembered goes with its entry: a duplicate becomes the first equal entry, in the
        // storage the deleted one left, and a map emptied by deletes frees that storage.
        const RValue* w = &asked[0];
        RValue one = N(1);
        ASSERT_TRUE(m.Add(w, &one));
        m.Insert(w, &one);
        ASSERT_TRUE(m.Delete(w));
        m.Insert(w, &one);
        ASSERT_EQ(m.Find(w), walk(w));
        ASSERT_TRUE(m.Delete(w));
        ASSERT_TRUE(m.Delete(w));
        ASSERT_TRUE(m.Empty());
        ASSERT_EQ(m.Find(w), nullptr);
    }
    uint32_t seed = 2024;
    auto draw = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int fillersIn = 0;
    for (int step = 0; step < 4000; ++step) {
        const RValue* key = &asked[draw(uint32_t(asked.size()))];
        RValue v = N(step);
        DsMapEntry* before = walk(key);
        const int32_t size = m.Size();
        switch (draw(16)) {
            case 0: ASSERT_EQ(m.Add(key, &v), before == nullptr); break;
            case 1:
                ASSERT_EQ(m.Replace(key, &v), before != nullptr);
                ASSERT_EQ(walk(key)->value.real, step);
                break;
            case 2: {
                const double was = before ? before->value.real : step;
                RValue old;
                RValue_SetUndefined(&old);
                m.Set(key, &v, &old);
                ASSERT_EQ(old.real, was);
                ASSERT_EQ(walk(key)->key.kind, key->kind);
                RValue_FreeIfNeeded(&old);
                break;
            }
            case 3:
            case 4:
                ASSERT_EQ(m.Delete(key), before != nullptr);
                ASSERT_EQ(m.Size(), size - (before ? 1 : 0));
                break;
            case 5: m.Insert(key, &v); break;  // a duplicate goes after the first equal entry
            case 6: Ds_SetPrecision(DsPrecision == 0.5 ? 1e-8 : 0.5); break;
            case 7:
                if (draw(4) == 0) {
                    CDS_Map copy;
                    copy.Copy(&m);
                    m.Copy(&copy);
                } else if (draw(8) == 0) {
                    m.Clear();
                    fillersIn = 0;
                }
                break;
            case 8:
                for (int i = 0; i < 40 && fillersIn < int(fillers.size()); ++i, ++fillersIn) m.Add(&fillers[size_t(fillersIn)], &v);
                break;
            case 9:
                for (int i = 0; i < 40 && fillersIn > 0; ++i) m.Delete(&fillers[size_t(--fillersIn)]);
                break;
            default: {
                // Ask again for the key just asked for, as exists, find and replace in a row do.
                ASSERT_EQ(m.Find(key), before);
                ASSERT_EQ(m.Replace(key, &v), before != nullptr);
                ASSERT_EQ(m.Find(key), walk(key));
            }
        }
        checkAll(step);
    }
}

// A key made again from its text is answered from the entry it last found while the map holds its
// record: once the script lets that record go, a new text made in its place must not be taken for it.
// Each text is made, asked for by every look-up form, let go, and the next made at once, in a small
// map and an indexed one.
TEST_F(Structures, MapLookUpsByAMadeKeyNeverOutliveItsRecord) {
    CDS_Map elsewhere;
    for (const int count : {4, 64}) {
        CDS_Map m;
        for (int i = 0; i < count; ++i) {
            RValue key = builtin_test::Text(("w" + std::to_string(i)).c_str());
            RValue v = N(i);
            m.Add(&key, &v);
            RValue_Free(&key);
        }
        for (int round = 0; round < 3 * count; ++round) {
            const int i = (round * 7) % count;
            RValue made = builtin_test::Text(("w" + std::to_string(i)).c_str());
            const DsMapEntry* e = m.Find(&made);
            ASSERT_TRUE(e);
            ASSERT_EQ(e->value.real, i) << count << " " << round;
            const uint32_t h = CDS_Map::QuickHash(&made);
            DsMapEntry* quick = nullptr;
            if (!m.FindByRecord(made.str, h, &quick) && !m.FindQuick(&made, h, &quick)) quick = m.FindFrom(&made, quick);
            ASSERT_EQ(quick, e) << count << " " << round;
            ASSERT_TRUE(m.Exists(&made));
            RValue_Free(&made);
            // A text of the same length made in the record's place, hashed by another map's look-up
            // first, then asked for here by the built-ins' steps and by Find: another key.
            RValue other = builtin_test::Text(("w" + std::to_string((i + 1) % count)).c_str());
            ASSERT_EQ(elsewhere.Find(&other), nullptr);
            const uint32_t ho = CDS_Map::QuickHash(&other);
            ASSERT_NE(ho, 0u);
            DsMapEntry* next = nullptr;
            if (!m.FindByRecord(other.str, ho, &next) && !m.FindQuick(&other, ho, &next)) next = m.FindFrom(&other, next);
            ASSERT_TRUE(next);
            ASSERT_EQ(next->value.real, (i + 1) % count) << count << " " << round;
            ASSERT_EQ(m.Find(&other), next);
            RValue_Free(&other);
            RValue absent = builtin_test::Text(("x" + std::to_string(i)).c_str());
            ASSERT_EQ(m.Find(&absent), nullptr) << count << " " << round;
            DsMapEntry* none = nullptr;
            const uint32_t ha = CDS_Map::QuickHash(&absent);
            if (!m.FindByRecord(absent.str, ha, &none) && !m.FindQuick(&absent, ha, &none)) none = m.FindFrom(&absent, none);
            ASSERT_EQ(none, nullptr) << count << " " << round;
            RValue_Free(&absent);
        }
        // A made key still held by the script whose entry is deleted, its storage then taken by
        // another key, and the key added again by another record: the made key finds the new entry,
        // whichever way it is asked for.
        RValue made = builtin_test::Text("w1");
        RValue v = N(-1), again = N(-2);
        ASSERT_TRUE(m.Find(&made));
        ASSERT_TRUE(m.Delete(&made));
        RValue other = builtin_test::Text("zz");
        ASSERT_TRUE(m.Add(&other, &v));
        ASSERT_EQ(m.Find(&made), nullptr) << count;
        RValue readded = builtin_test::Text("w1");
        ASSERT_TRUE(m.Add(&readded, &again));
        ASSERT_EQ(m.Find(&other)->value.real, -1);
        DsMapEntry* quick = nullptr;
        const uint32_t h = CDS_Map::QuickHash(&made);
        if (!m.FindByRecord(made.str, h, &quick) && !m.FindQuick(&made, h, &quick)) quick = m.FindFrom(&made, quick);
        ASSERT_TRUE(quick) << count;
        ASSERT_EQ(quick->value.real, -2) << count;
        ASSERT_EQ(m.Find(&made)->value.real, -2) << count;
        RValue_Free(&made);
        RValue_Free(&other);
        RValue_Free(&readded);
    }
}

// Texts of one hash are told apart by their whole text: a pair that differs within the first bytes an
// index slot holds, and one that differs only past them. Each is asked for by records made apart,
// whichever of the two is the first entry of the hash, in a small map and an indexed one.
TEST_F(Structures, MapTellsTextsOfOneHashApart) {
    const char* const kPairs[][2] = {{"k29685295", "k32060020"}, {"level_score_29685295", "level_score_32060020"}};
    for (const auto& pair : kPairs) {
        ASSERT_EQ(Crc32_String(pair[0]), Crc32_String(pair[1]));
        for (const int fillers : {0, 20}) {
            SCOPED_TRACE(std::string(pair[0]) + " " + std::to_string(fillers));
            CDS_Map m;
            RValue one = N(1);
            for (int i = 0; i < fillers; ++i) m.Add(&texts.emplace_back(builtin_test::Text(("f" + std::to_string(i)).c_str())), &one);
            // By a record never hashed, by one whose hash is kept (the built-ins' two steps), and
            // through the look-up of Replace.
            auto ask = [&](const char* t) {
                RValue made = builtin_test::Text(t), kept = builtin_test::Text(t);
                DsMapEntry* found = m.Find(&made);
                RValue_Hash(&kept);
                DsMapEntry* quick = nullptr;
                if (!m.FindQuick(&kept, CDS_Map::QuickHash(&kept), &quick)) quick = m.FindFrom(&kept, quick);
                EXPECT_EQ(quick, found) << t;
                EXPECT_EQ(m.Exists(&kept), found != nullptr) << t;
                RValue_Free(&made);
                RValue_Free(&kept);
                return found ? RValue_StringText(&found->key) : "";
            };
            const RValue first = S(pair[0]), second = S(pair[1]);
            m.Add(&first, &one);
            EXPECT_STREQ(ask(pair[0]), pair[0]);
            EXPECT_STREQ(ask(pair[1]), "");
            EXPECT_TRUE(m.Add(&second, &one));
            EXPECT_STREQ(ask(pair[0]), pair[0]);
            EXPECT_STREQ(ask(pair[1]), pair[1]);
            // The second becomes the first entry of the hash.
            EXPECT_TRUE(m.Delete(&first));
            EXPECT_STREQ(ask(pair[0]), "");
            EXPECT_STREQ(ask(pair[1]), pair[1]);
            RValue made = builtin_test::Text(pair[0]);
            EXPECT_FALSE(m.Replace(&made, &one));
            RValue_Free(&made);
            EXPECT_STREQ(ask(pair[0]), pair[0]);
            EXPECT_STREQ(ask(pair[1]), pair[1]);
            EXPECT_EQ(m.Size(), fillers + 2);
        }
    }
}

// Replace and the copy a script reads take a plain real as its 16 bytes and every other pair the
// general way: each stored kind replaced by each new kind, in a map that looks the key up by its
// kept hash, must hold what the general copy gives, and read back as that copy with the marks and
// serial cleared gives, into a result that held a text.
TEST_F(Structures, ReplaceAndCopyOutOverEveryPairOfKinds) {
    auto withFlags = [](RValue v, uint32_t flags) {
        v.flags = flags;
        return v;
    };
    RValue marked = N(3);
    marked.kind |= NestedMapMark;
    marked.flags = 77;  // the serial a mark keeps
    RValue none;
    RValue_SetUndefined(&none);
    RValue array;
    RValue_SetUndefined(&array);
    array.kind = kKindArray;
    array.arr = nullptr;
    const std::vector<std::pair<const char*, RValue>> kinds = {
        {"real", N(1.5)}, {"real with flags", withFlags(N(2.5), kFlagWritable)}, {"marked real", marked},
        {"text", S("old text")}, {"undefined", none}, {"empty array", array},
    };
    std::vector<RValue> keys;
    for (int i = 0; i < 40; ++i) keys.push_back(S(("key" + std::to_string(i)).c_str()));
    for (const auto& [oldName, oldValue] : kinds) {
        for (const auto& [newName, newValue] : kinds) {
            SCOPED_TRACE(std::string(oldName) + " replaced by " + newName);
            CDS_Map m;
            for (const RValue& k : keys) ASSERT_TRUE(m.Add(&k, &oldValue));
            const RValue* key = &keys[7];
            ASSERT_NE(key->str->keyHash, 0u);
            // The general way: the new value copied over the stored bits, and read out by a copy
            // with the marks and serial cleared.
            RValue want = m.Find(key)->value;
            want.CopyFrom(newValue);
            ASSERT_TRUE(m.Replace(key, &newValue));
            const DsMapEntry* e = m.Find(key);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->value.kind, want.kind);
            EXPECT_EQ(e->value.flags, want.flags);
            // An undefined value carries no payload (the array path copies it through a temporary).
            if (want.Kind() != kKindUndefined) {
                EXPECT_EQ(e->value.v64, want.v64);
            }
            RValue_FreeIfNeeded(&want);
            RValue out = builtin_test::Text("result"), wantOut = builtin_test::Text("result");
            RValue_FreeIfNeeded(&wantOut);
            wantOut.CopyFrom(e->value);
            if (wantOut.kind & 0xFF000000u) {
                wantOut.kind &= kKindMask;
                wantOut.flags = 0;
            }
            Ds_CopyOut(&out, &e->value);
            EXPECT_EQ(out.kind, wantOut.kind);
            EXPECT_EQ(out.flags, wantOut.flags);
            if (wantOut.Kind() != kKindUndefined) {
                EXPECT_EQ(out.v64, wantOut.v64);
            }
            RValue_FreeIfNeeded(&out);
            RValue_FreeIfNeeded(&wantOut);
        }
    }
    // The text stored once per key, and replaced away in most maps, is released by then: only the
    // fixture's own reference and the live maps' (none now) remain.
    EXPECT_EQ(kinds[3].second.str->refCount, 1);
}

TEST_F(Structures, QueueCompactsOnlyPastSixteenDeadSlotsOutnumberingTheLive) {
    CDS_Queue q;
    for (int i = 0; i < 40; ++i) {
        RValue v = N(i);
        q.Enqueue(&v);
    }
    for (int i = 0; i < 20; ++i) q.Dequeue();
    EXPECT_EQ(q.head, 20);
    RValue* twentyFirst = q.Dequeue();
    EXPECT_EQ(q.head, 0);
    EXPECT_EQ(q.tail, 19);
    EXPECT_EQ(twentyFirst->real, 20.0);
    EXPECT_EQ(q.Head()->real, 21.0);
}

TEST_F(Structures, PriorityRemovalMovesTheLastItemIntoTheHole) {
    CDS_Priority p;
    RValue five = N(5);
    for (const char* name : {"a", "b", "c", "d"}) p.Add(&(RValue&)texts.emplace_back(builtin_test::Text(name)), &five);
    std::string order;
    for (int i = 0; i < 4; ++i) {
        RValue out;
        RValue_SetUndefined(&out);
        p.DeleteMin(&out);
        order += RValue_StringText(&out);
        RValue_Free(&out);
    }
    EXPECT_EQ(order, "adcb");
    RValue out;
    RValue_SetUndefined(&out);
    p.DeleteMax(&out);
    EXPECT_EQ(out.Kind(), kKindNumber);  // empty: the real 0
    EXPECT_EQ(p.FindMin(), nullptr);
}

TEST_F(Structures, GridRegionsClampAndDisksUseTheDistance) {
    CDS_Grid g(4, 4);
    RValue one = N(1);
    g.RegionOperation(kGridSet, 5, 5, -3, 1, &one);  // x 0..3, y 1..3
    EXPECT_EQ(g.GetSum(0, 0, 3, 3), 12.0);
    CDS_Grid d(3, 3);
    d.DiskOperation(kGridSet, 1, 1, 1, &one);
    EXPECT_EQ(d.GetSum(0, 0, 2, 2), 5.0);
    d.DiskOperation(kGridSet, 1, 1, 1.5, &one);
    EXPECT_EQ(d.GetSum(0, 0, 2, 2), 9.0);
    EXPECT_EQ(d.GetDiskSum(1, 1, -1), 0.0);
}

TEST_F(Structures, GridOperationsByKind) {
    CDS_Grid g(3, 1);
    RValue two = N(2), four = N(4), twelve = S("12"), a = S("a"), b = S("b");
    g.SetCell(0, 0, &two);
    g.SetCell(1, 0, &four);
    g.SetCell(2, 0, &twelve);
    EXPECT_EQ(g.GetMean(0, 0, 2, 0), 3.0);
    EXPECT_EQ(g.GetSum(0, 0, 2, 0), 18.0);
    g.SetCell(0, 0, &a);
    DsGrid_ApplyOp(kGridAdd, g.Cell(0, 0), &b);
    EXPECT_STREQ(RValue_StringText(g.Cell(0, 0)), "ab");
    DsGrid_ApplyOp(kGridMultiply, g.Cell(0, 0), &two);
    EXPECT_STREQ(RValue_StringText(g.Cell(0, 0)), "ab");
    DsGrid_ApplyOp(kGridAdd, g.Cell(1, 0), &a);  // one string: acts as set
    EXPECT_STREQ(RValue_StringText(g.Cell(1, 0)), "a");
    // No length limit on a joined text.
    const std::string longText(3000, 'x');
    RValue big = S(longText.c_str());
    DsGrid_ApplyOp(kGridAdd, g.Cell(1, 0), &big);
    EXPECT_EQ(std::strlen(RValue_StringText(g.Cell(1, 0))), 3001u);
}

TEST_F(Structures, GridSearchesCopiesResizeAndSort) {
    CDS_Grid g(4, 3);
    RValue seven = N(7);
    g.SetCell(3, 0, &seven);
    g.SetCell(1, 2, &seven);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(g.FindValue(0, 0, 3, 2, &seven, &x, &y));
    EXPECT_EQ(x, 1);  // x outer
    EXPECT_EQ(y, 2);

    CDS_Grid row(4, 1);
    for (int i = 0; i < 4; ++i) {
        RValue v = N(i + 1);
        row.SetCell(i, 0, &v);
    }
    row.GridRegionOperation(kGridSet, &row, 0, 0, 2, 0, 1, 0);  // shift right by one, no smear
    std::string cells;
    for (int i = 0; i < 4; ++i) cells += std::to_string(int(row.Cell(i, 0)->real));
    EXPECT_EQ(cells, "1123");

    CDS_Grid r(3, 3);
    RValue five = N(5);
    r.SetCell(1, 2, &five);
    r.Resize(2, 4);
    EXPECT_EQ(r.Cell(1, 2)->real, 5.0);
    EXPECT_EQ(r.Cell(0, 3)->real, 0.0);
    r.Resize(-1, 2);  // refused
    EXPECT_EQ(r.width, 2);

    CDS_Grid s(2, 3);
    const double keys[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        RValue k = N(keys[i]), tag = N(10 * keys[i]);
        s.SetCell(0, i, &k);
        s.SetCell(1, i, &tag);
    }
    s.Sort(0, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Cell(1, i)->real, 10.0 * (3 - i));
    s.Sort(2, 1);   // column = width: nothing
    s.Sort(-1, 1);  // negative column: nothing
    EXPECT_EQ(s.Cell(0, 0)->real, 3.0);
}

}  // namespace

// tests/library/former_forms_test.cpp: routines made faster against the plain forms they replaced, on random inputs: the
// priority queue's pick, the nested-structure cycle check, and string search, replace and case change.
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "library/string_routines.h"
#include "library/utf8.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

using FormerForms = DsFamily;

struct Draw {
    // The whole state of the generator. It wraps modulo 2^32, and a fixed start gives the same run
    // again, so a failing step or round can be repeated. Helpers must take Draw by reference, or
    // they would draw the same numbers over.
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of a generator with a power-of-two modulus repeat after short periods, so
        // eight are dropped. From seed 99 the state becomes 1873839200, shifted 7319684, and
        // modulo 4 that is 0. n must not be 0.
        return (seed >> 8) % n;
    }
};

// ---- priority queues ------------------------------------------------------------------------------

// The pick as the queue made it before its heaps: a scan from item 0 with the table's comparison.
int32_t ScannedPick(const CDS_Priority& q, int sign) {
    if (q.count == 0) return -1;
    // A sign of 1 looks for the largest and -1 for the smallest. The comparison is strict, so
    // among ties the lowest index stays: priorities 2, 1, 1 with sign -1 give index 1. Equality
    // within a precision is not transitive, so the order of the scan is part of the answer the
    // heaps must reproduce.
    int32_t best = 0;
    for (int32_t i = 1; i < q.count; ++i)
        if (RValue_Compare(&q.priorities[i], &q.priorities[best], DsPrecision) * sign > 0) best = i;
    return best;
}

// The queue answers with a pointer into its values array, and the distance from the start is the
// index. Null becomes -1, which is also what the scan gives for an empty queue.
int32_t IndexIn(const CDS_Priority& q, const RValue* found) { return found ? int32_t(found - q.values) : -1; }

// Phases of one kind of priority each, so that the heaps are made, kept and dropped: reals bunched
// within and just past the precision, int32s with many ties, spread reals, and every kind mixed
// (texts, NaN and infinities among them).
RValue DrawPriority(Draw& draw, int phase, double epsilon) {
    RValue p = builtin_test::Real(0);
    const double bases[] = {0, 1, 2, 5, -3, 1e6};
    const double steps[] = {0, 0, 0.4, 0.9, 1.0, 1.1, 2.5, -0.6, -1.0};
    switch (phase) {
        case 0: {
            // Precisions of 0 and NaN both fail the test, and the tiny stand-by keeps the offsets
            // below finite and distinct.
            const double e = epsilon > 0 ? epsilon : 1e-12;
            // With a precision of 0.5, base 1 and step 1.1 give 1.55, just past the precision, or
            // 2.65 when the step is tripled.
            p.real = bases[draw(6)] + steps[draw(9)] * e * (draw(2) ? 1 : 3);
            if (draw(8) == 0) p.kind = kKindBool, p.real = draw(2);
            break;
        }
        case 1:
            p.kind = kKindInt32;
            p.v64 = 0;
            // Only the seven values from -3 to 3, so ties are frequent and the choice among equals
            // is tested.
            p.v32 = int32_t(draw(7)) - 3;
            break;
        case 2: p.real = double(draw(100000)) / 1000.0; break;
        default:
            switch (draw(8)) {
                case 0: p.real = std::numeric_limits<double>::quiet_NaN(); break;
                case 1: p.real = draw(2) ? HUGE_VAL : -HUGE_VAL; break;
                case 2: p.kind = kKindInt32, p.v64 = 0, p.v32 = int32_t(draw(5)); break;
                case 3: p = builtin_test::Text(draw(2) ? "a" : "b"); break;
                // Adding 1e-9 stays inside a precision of 1e-8 but makes a different priority when
                // the precision is 0.
                default: p.real = double(draw(5)) + (draw(2) ? 1e-9 : 0); break;
            }
    }
    return p;
}

// Runs random operations on one queue and, after each, compares its smallest and largest pick with
// the scan over the same arrays. Items outlive a change of phase, so priorities of several phases
// can meet in one queue.
TEST_F(FormerForms, PriorityPicksWhatTheScanPicked) {
    Draw draw{99};
    CDS_Priority q;
    const double precisions[] = {1e-8, 0.5, 0, 1e-8, std::numeric_limits<double>::quiet_NaN()};
    int phase = 0;
    // Each added value is a new whole number, so a value names one item: DeleteValue and
    // ChangePriority have a single target, and a deleted value tells which item was taken.
    double nextValue = 0;
    // Returns nothing because the ASSERT macros return from the function they stand in.
    auto check = [&](int step) {
        ASSERT_EQ(IndexIn(q, q.FindMin()), ScannedPick(q, -1)) << "step " << step;
        ASSERT_EQ(IndexIn(q, q.FindMax()), ScannedPick(q, 1)) << "step " << step;
    };
    for (int step = 0; step < 24000; ++step) {
        if (step % 400 == 0) {
            phase = int(draw(4));
            Ds_SetPrecision(precisions[draw(5)]);
        }
        // Sizes wander across the heaps' threshold and up to a few hundred.
        const uint32_t grow = q.count < 8 ? 9 : (q.count > 300 ? 2 : 5);
        // One draw of 16 picks the operation. Below 8 items, 0 to 8 add; above 300 only 0 and 1
        // do, and the rest up to 10 delete the smallest or largest.
        const uint32_t op = draw(16);
        if (op < grow) {
            RValue v = builtin_test::Real(nextValue++);
            RValue p = DrawPriority(draw, phase, DsPrecision);
            q.Add(&v, &p);
            // The test lets go of p at once, so a text priority has to live on through what the
            // queue itself holds.
            RValue_FreeIfNeeded(&p);
        } else if (op < 11) {
            const int sign = op % 2 ? 1 : -1;
            // The expected item is looked up and its value copied before the deletion, since the
            // arrays change with it.
            const int32_t want = ScannedPick(q, sign);
            const double value = want >= 0 ? q.values[want].real : 0;
            // On an empty queue the expected value is 0 while out starts at -1, so the deletion
            // must write its result even when there is nothing to delete.
            RValue out = builtin_test::Real(-1);
            sign < 0 ? q.DeleteMin(&out) : q.DeleteMax(&out);
            ASSERT_EQ(out.real, value) << "step " << step;
        } else if (op < 14 && q.count > 0) {
            RValue v = q.values[draw(uint32_t(q.count))];
            if (op == 11) {
                q.DeleteValue(&v);
            } else {
                RValue p = DrawPriority(draw, phase, DsPrecision);
                q.ChangePriority(&v, &p);
                RValue_FreeIfNeeded(&p);
            }
        } else if (op == 14) {
            // Copied out and back, or written and read: the heaps are made again from the arrays.
            CDS_Priority other;
            if (draw(2)) {
                other.Copy(&q);
                q.Copy(&other);
            } else {
                ASSERT_TRUE(other.ReadFromString(q.WriteToString().c_str(), false));
                q.Copy(&other);
            }
        } else if (draw(40) == 0) {
            // Reached by operation 15, and by 11 to 13 when the queue is empty.
            q.Clear();
        }
        check(step);
        if (draw(30) == 0) {
            // The precision alone changes: a pick made under the old one no longer holds.
            Ds_SetPrecision(precisions[draw(5)]);
            check(step);
        }
    }
}

// ---- the nested-structure cycle check --------------------------------------------------------------

struct Ref {
    // Maps and lists are numbered separately, so an id identifies a structure only together with
    // its mark.
    uint32_t mark;
    int32_t id;
};

void ReachedBefore(const RValue& v, std::vector<Ref>& out) {
    // A plain number is no link, even if it equals the id of a live structure.
    if (!(v.kind & (NestedMapMark | NestedListMark))) return;
    RValue copy = v;
    copy.kind &= kKindMask;
    const int32_t id = int32_t(copy.real);
    if (v.kind & NestedMapMark) {
        // The serial stored in the value's flags must match the structure's own. An id that was
        // released and given out again has a different serial, so the old value leads nowhere.
        if (CDS_Map* m = DsMaps.Get(id); m && m->serial == v.flags) out.push_back({NestedMapMark, id});
    } else if (CDS_List* l = DsLists.Get(id); l && l->serial == v.flags) {
        out.push_back({NestedListMark, id});
    }
}

// The check as it was: a work list, and a list of everything seen searched end to end.
bool WouldCycleBefore(uint32_t containerMark, int32_t containerId, uint32_t nestedMark, int32_t nestedId) {
    // The search starts at the structure to be nested and asks whether the container can be
    // reached from it. If map 5 already holds list 3, putting map 5 into list 3 pops map 5, adds
    // list 3 and answers true on the second pop. Nesting a structure in itself is true on the
    // first.
    std::vector<Ref> work{{nestedMark, nestedId}};
    std::vector<Ref> seen;
    while (!work.empty()) {
        const Ref r = work.back();
        work.pop_back();
        if (r.mark == containerMark && r.id == containerId) return true;
        // The graph may already hold cycles that miss the container; without this test the loop
        // would go round them forever.
        if (std::any_of(seen.begin(), seen.end(), [&](const Ref& s) { return s.mark == r.mark && s.id == r.id; })) continue;
        seen.push_back(r);
        if (r.mark == NestedMapMark) {
            if (const CDS_Map* m = DsMaps.Get(r.id))
                for (const DsMapEntry* e = m->FindFirst(); e; e = e->next) ReachedBefore(e->value, work);
        } else if (const CDS_List* l = DsLists.Get(r.id)) {
            for (int32_t i = 0; i < l->count; ++i) ReachedBefore(l->items[i], work);
        }
    }
    return false;
}

// After each round, all 20 structures are tried as container against all 20 as nested, 400
// questions including each with itself. Ten of each kind keep the graph dense enough for long
// chains and cycles.
TEST_F(FormerForms, CycleCheckAnswersAsTheSearchOfEverythingSeen) {
    Draw draw{7};
    constexpr int kEach = 10;
    std::vector<int32_t> maps, lists;
    for (int i = 0; i < kEach; ++i) {
        maps.push_back(int32_t(Real("ds_map_create")));
        lists.push_back(int32_t(Real("ds_list_create")));
    }
    auto pick = [&](uint32_t* mark) {
        *mark = draw(2) ? NestedMapMark : NestedListMark;
        return *mark == NestedMapMark ? maps[draw(kEach)] : lists[draw(kEach)];
    };
    for (int round = 0; round < 300; ++round) {
        uint32_t containerMark, nestedMark;
        const int32_t container = pick(&containerMark), nested = pick(&nestedMark);
        switch (draw(6)) {
            case 0: {
                // Stored straight, past the built-ins' refusal, so that the graph has cycles too.
                RValue v = N(nested);
                Ds_SetMark(&v, nestedMark, containerMark, container);
                if (containerMark == NestedMapMark) {
                    // The round number is a fresh key, so an entry never collides with one from an
                    // earlier round.
                    RValue key = N(round);
                    DsMaps.Get(container)->Add(&key, &v);
                } else {
                    DsLists.Get(container)->Add(&v);
                }
                break;
            }
            case 1: {
                // One destroyed (with what it holds) and made again: its id now names a newcomer
                // the old marks do not.
                if (nestedMark == NestedMapMark) {
                    CDS_Map* m = DsMaps.Get(nested);
                    // Released before it is deleted, so that the id no longer resolves while the
                    // destructor deals with nested contents, which may lead back to this map.
                    DsMaps.Release(nested);
                    delete m;
                } else {
                    CDS_List* l = DsLists.Get(nested);
                    DsLists.Release(nested);
                    delete l;
                }
                // Destroying one structure can take others of either kind with it, so both id
                // lists are checked in full, not just the one entry.
                for (int32_t& id : maps)
                    if (!DsMaps.Get(id)) id = int32_t(Real("ds_map_create"));
                for (int32_t& id : lists)
                    if (!DsLists.Get(id)) id = int32_t(Real("ds_list_create"));
                break;
            }
            default:
                // The remaining four of six draws go through the built-ins, where a nesting that
                // would close a cycle can be refused.
                if (containerMark == NestedMapMark) {
                    Do(nestedMark == NestedMapMark ? "ds_map_add_map" : "ds_map_add_list", {N(container), N(round), N(nested)});
                } else {
                    // A list takes the id as a plain number first. The mark is then set on the
                    // last item, whose index is read from the count after the addition.
                    Do("ds_list_add", {N(container), N(nested)});
                    Do(nestedMark == NestedMapMark ? "ds_list_mark_as_map" : "ds_list_mark_as_list",
                       {N(container), N(DsLists.Get(container)->count - 1)});
                }
        }
        for (uint32_t cm : {NestedMapMark, NestedListMark})
            for (int32_t c : cm == NestedMapMark ? maps : lists)
                for (uint32_t nm : {NestedMapMark, NestedListMark})
                    for (int32_t n : nm == NestedMapMark ? maps : lists)
                        ASSERT_EQ(Ds_WouldCycle(cm, c, nm, n), WouldCycleBefore(cm, c, nm, n)) << "round " << round;
    }
}

// ---- string search, replace and case ---------------------------------------------------------------

const char* FindStringBefore(const char* text, const char* pattern) {
    if (!text || !*text) return nullptr;
    const int32_t n = UTF8_Length(pattern);
    // Steps by whole characters and compares decoded ones, so a match starts only where the walk
    // stops, and different bytes can be equal: C1 81 decodes to 1 * 64 + 1 = 65, the letter A.
    for (const char* p = text; *p; p = UTF8_NextChar(p))
        if (UTF8_CompareN(p, pattern ? pattern : "", n) == 0) return p;
    return nullptr;
}

int32_t IndexOfBefore(const char* needle, const char* haystack) {
    // An empty needle is never found, and the index returned otherwise counts characters from 0,
    // not bytes.
    if (!needle || !*needle || !haystack || !*haystack) return -1;
    const int32_t n = UTF8_Length(needle);
    int32_t index = 0;
    for (const char* p = haystack; *p; p = UTF8_NextChar(p), ++index)
        if (UTF8_CompareN(p, needle, n) == 0) return index;
    return -1;
}

int32_t CountBefore(const char* substring, const char* text) {
    int32_t n = 0;
    for (const char* q = text; *q;) {
        const char* r = FindStringBefore(q, substring);
        if (!r) break;
        ++n;
        // Goes on one character after the start of the match, not after its end, so overlapping
        // matches count: aa is found twice in aaa.
        q = UTF8_NextChar(r);
    }
    return n;
}

const char* SkipCharsBefore(const char* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const char* q = p;
        // The decoder moves q, and p follows only if the character was not zero. A count larger
        // than the text therefore leaves p on the terminator instead of past it.
        if (UTF8_DecodeChar(&q) == 0) break;
        p = q;
    }
    return p;
}

std::string ReplaceBefore(const char* source, const char* pattern, const char* replacement, bool all) {
    const int32_t patternChars = UTF8_Length(pattern);
    // An empty pattern leaves the source as it is; searching for it would give no match to step
    // over.
    if (patternChars == 0) return source;
    std::string built;
    const char* rest = source;
    while (*rest) {
        const int32_t c = IndexOfBefore(pattern, rest);
        if (c < 0) {
            built += rest;
            break;
        }
        // Characters ahead of a match are decoded and written again, so C1 81 before a match comes
        // out as a plain A, while a tail without a match is copied byte for byte. The faster form
        // has to give both results.
        for (int64_t i = 0; i < c; ++i) {
            const uint16_t ch = UTF8_DecodeChar(&rest);
            if (ch == 0) break;
            // Characters are 16-bit, and the largest, FFFF, takes three bytes.
            char bytes[3];
            char* end = bytes;
            UTF8_EncodeChar(&end, ch);
            built.append(bytes, size_t(end - bytes));
        }
        built += replacement;
        // The search resumes behind the matched characters and never looks into the replacement,
        // so aa replaced by b turns aaa into ba.
        rest = SkipCharsBefore(rest, patternChars);
        if (!all) {
            built += rest;
            break;
        }
    }
    return built;
}

std::string ChangeCaseBefore(const char* text, bool upper) {
    // Made once, on the first call, from the environment's character type, with the C locale as a
    // fallback. It is kept for the life of the program.
    static const locale_t l = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    }();
    std::string out;
    for (const char* p = text;;) {
        const uint16_t c = UTF8_DecodeChar(&p);
        if (c == 0) break;
        uint16_t changed = c;
        // Both tests look at the original c, so one call changes case in one direction only. A
        // change can alter the byte length: where the locale knows the pair, C9 90 in upper case
        // is E2 B1 AF, two bytes becoming three.
        if (upper && iswlower_l(c, l)) changed = uint16_t(towupper_l(c, l));
        if (!upper && iswupper_l(c, l)) changed = uint16_t(towlower_l(c, l));
        char bytes[3];
        char* end = bytes;
        UTF8_EncodeChar(&end, changed);
        out.append(bytes, size_t(end - bytes));
    }
    return out;
}

// Takes over the buffer: the text is copied out and the buffer freed. Null becomes a visible word,
// since building a string from a null pointer is undefined.
std::string Taken(char* made) {
    std::string out = made ? made : "(null)";
    MemoryManager_Free(made);
    return out;
}

TEST(FormerStringForms, SearchReplaceAndCaseAgreeWithTheCharacterForms) {
    // Well-formed pieces, and pieces that decode to what other bytes decode to: stray continuation
    // bytes, overlong forms, a continuation byte that is ASCII, four-byte sequences, a cut-short lead.
    const char* const kPieces[] = {
        "a", "b", "ab", "A", "Z", "z", " ", "ba", "\xC3\xA9", "\xC3\x89", "\xE2\x82\xAC", "\xC9\x90", "\xE2\xB1\xAF",
        "\xE1\xBA\x9E", "\xC3\x9F", "\xED\xA0\x80", "\x80", "\xBF", "\xC0\x80", "\xC1\x81", "\xC3\x29", "\xE0\x81\x81",
        "\xF0\x9F\x98\x80", "\xFF", "\xC3",
    };
    constexpr uint32_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
    Draw draw{31};
    auto make = [&](uint32_t pieces, bool wellFormed) {
        std::string s;
        // The first 16 pieces are the well-formed ones, so the order of the table matters: a new
        // well-formed piece belongs among them and the 16 grows with it.
        for (uint32_t i = 0; i < pieces; ++i) s += kPieces[draw(wellFormed ? 16 : kPieceCount)];
        return s;
    };
    for (int round = 0; round < 4000; ++round) {
        const bool textWell = draw(3) != 0, patternWell = draw(4) != 0;
        std::string text = make(draw(40), textWell);
        std::string pattern;
        if (draw(2) && text.size() > 1) {
            // A piece of the text itself, cut anywhere, even inside a character.
            const size_t from = draw(uint32_t(text.size())), n = 1 + draw(4);
            // The length is 1 to 4 bytes, and substr shortens it at the end of the text. Patterns
            // cut this way match often, which random ones seldom would.
            pattern = text.substr(from, n);
        } else {
            pattern = make(draw(4), patternWell);
        }
        const std::string replacement = make(draw(3), true);
        // Exactly sized copies, so that a read past a terminator is caught by the sanitizer.
        std::vector<char> t(text.begin(), text.end()), p(pattern.begin(), pattern.end());
        t.push_back(0);
        p.push_back(0);
        SCOPED_TRACE("round " + std::to_string(round));
        // For char pointers this compares addresses, not contents, so both forms must stop at the
        // same place in t or both return null.
        ASSERT_EQ(UTF8_FindString(t.data(), p.data()), FindStringBefore(t.data(), p.data()));
        ASSERT_EQ(UTF8_IndexOf(p.data(), t.data()), IndexOfBefore(p.data(), t.data()));
        ASSERT_EQ(String_Count(p.data(), t.data()), CountBefore(p.data(), t.data()));
        for (bool all : {false, true}) {
            char* out = nullptr;
            String_Replace(&out, t.data(), p.data(), replacement.c_str(), all);
            ASSERT_EQ(Taken(out), ReplaceBefore(t.data(), p.data(), replacement.c_str(), all));
        }
        ASSERT_EQ(Taken(String_Upper(t.data())), ChangeCaseBefore(t.data(), true));
        ASSERT_EQ(Taken(String_Lower(t.data())), ChangeCaseBefore(t.data(), false));
    }
}

// The false rows each break one rule. E0 9F BF, for example, holds 31 * 64 + 63 = 2047, which fits
// in two bytes and so is not the shortest form; others have a wrong, missing or stray continuation
// byte or a four-byte lead.
TEST(FormerStringForms, WellFormedMeansOneShortestFormOfUpToThreeBytes) {
    struct Case {
        const char* text;
        bool well;
    };
    const Case kCases[] = {
        {"", true},          {"plain", true},        {"\xC3\xA9t\xC3\xA9", true}, {"\xE2\x82\xAC", true},
        {"\xED\xA0\x80", true},  // a lone surrogate half still has one form
        {"\xC1\x81", false},     {"\xE0\x9F\xBF", false}, {"\xC3\x29", false},         {"\x80", false},
        {"\xF0\x9F\x98\x80", false}, {"ab\xC3", false},  {"\xE2\x82", false},          {"\xFF", false},
    };
    for (const Case& c : kCases) {
        // The copy ends right at the terminator, so reading on after a cut-short sequence would
        // leave the buffer, where a memory checker can notice it.
        std::vector<char> bytes(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(UTF8_IsWellFormed(bytes.data()), c.well) << c.text;
    }
}

}  // namespace

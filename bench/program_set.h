// bench/program_set.h: the whole programs the bytecode benchmarks run, each in bytecode beside its
// Lua 5.4 twin (same algorithm, same sizes, same checksum), and the game that holds one of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace program_set {

// Each program is written the way a compiler emits it: arguments converted to values before a
// call, a loop's test re-evaluated each round. Both sides compute the same checksum, and each Lua
// twin prints its own CPU seconds around the work (os.clock()) before it.

// ---- Text: every character hashed through ord(string_char_at(t, i)), then split at spaces ----------
inline const char* const kScan = R"(
    push.i 700
    conv.i.v
    push.s "the quick brown fox jumps over the lazy dog "
    conv.s.v
    call.i string_repeat 2
    pop.v.v local.t
    push.d 0
    pop.v.d local.h
    pushi 0
    pop.v.i local.r
round:
    pushi 1
    pop.v.i local.i
scan:
    push.l local.h
    pushi 31
    mul.i.v
    push.l local.i
    push.l local.t
    call.i string_char_at 2
    call.i ord 1
    add.v.v
    push.i 1000003
    mod.i.v
    pop.v.v local.h
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.t
    call.i string_length 1
    set.v.v le
    bt scan
    push.l local.r
    pushi 1
    add.i.v
    pop.v.v local.r
    push.l local.r
    pushi 3
    set.i.v lt
    bt round
    push.l local.t
    pop.v.v local.s
    pushi 0
    pop.v.i local.w
split:
    push.l local.s
    push.s " "
    conv.s.v
    call.i string_pos 2
    pop.v.v local.p
    push.l local.p
    pushi 0
    set.i.v eq
    bt done
    push.l local.w
    pushi 1
    add.i.v
    pop.v.v local.w
    push.l local.s
    call.i string_length 1
    push.l local.p
    sub.v.v
    push.l local.p
    pushi 1
    add.i.v
    push.l local.s
    call.i string_copy 3
    pop.v.v local.s
    b split
done:
    push.l local.h
    push.i 10000
    mul.i.v
    push.l local.w
    add.v.v
    ret.v
)";
// The twin mirrors each step of the bytecode: string.sub(s, p + 1, p + (#s - p)) is string_copy(s,
// p + 1, length - p) turned into a start and an end. The phrase has 44 characters and 9 spaces, so
// 700 copies give 6,300 words. The checksum packs both results, h * 10000 + w: h ends at 663871,
// and 663871 * 10000 + 6300 is the expected 6638716300. The packing is readable only while w stays
// below 10000.
inline const char* const kScanLua = R"(
local t0 = os.clock()
local t = string.rep("the quick brown fox jumps over the lazy dog ", 700)
local h = 0
for r = 1, 3 do
  local i = 1
  while i <= #t do h = (h * 31 + string.byte(string.sub(t, i, i))) % 1000003 i = i + 1 end
end
local s, w = t, 0
while true do
  local p = string.find(s, " ", 1, true)
  if not p then break end
  w = w + 1
  s = string.sub(s, p + 1, p + (#s - p))
end
io.write(os.clock() - t0, " ", h * 10000 + w, "\n")
)";

// ---- 10^6 words counted in a map: exists, then find and replace, or add -----------------------------
// The count itself, over the key of word i and of word k: read back from array a, or made again.
inline std::string WordCount(const std::string& fill, const std::string& keyOfI, const std::string& keyOfK) {
    // The three pieces are pasted between fixed text, so each one that isn't empty must end in a
    // newline. keyOfI has to leave exactly one value, the key, which goes to local.w. keyOfK has
    // to leave its key on top of the running sum, where the find takes it as argument 1 under the
    // map. Arguments are pushed last first throughout: value, then key, then map for the replace
    // and the add.
    return fill + R"(    call.i ds_map_create 0
    pop.v.v local.m
    pushi 0
    pop.v.i local.i
count:
)" + keyOfI + R"(    pop.v.v local.w
    push.l local.w
    push.l local.m
    call.i ds_map_exists 2
    conv.v.b
    bf add
    push.l local.w
    push.l local.m
    call.i ds_map_find_value 2
    pushi 1
    add.i.v
    push.l local.w
    push.l local.m
    call.i ds_map_replace 3
    popz.v
    b next
add:
    pushi 1
    conv.i.v
    push.l local.w
    push.l local.m
    call.i ds_map_add 3
    popz.v
next:
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt count
    push.d 0
    pop.v.d local.s
    pushi 0
    pop.v.i local.k
sum:
    push.l local.s
)" + keyOfK + R"(    push.l local.m
    call.i ds_map_find_value 2
    push.l local.k
    pushi 1
    add.i.v
    mul.v.v
    add.v.v
    pop.v.v local.s
    push.l local.k
    pushi 1
    add.i.v
    pop.v.v local.k
    push.l local.k
    push.i 1000
    set.i.v lt
    bt sum
    push.l local.m
    call.i ds_map_destroy 1
    popz.v
    push.l local.s
    ret.v
)";
}
// Array a is filled with "w0" to "w999" and both key pieces read it back, so the counting loop
// builds no strings. As 7 and 1000 share no factor, i * 7 mod 1000 visits each key 1,000 times in
// 10^6 rounds. The result is 1000 * (1 + 2 + ... + 1000) = 500500000. This string is built at
// start-up, so it must be defined ahead of any start-up code in the same source that calls All(),
// which copies it.
inline const std::string kWords = WordCount(R"(
    pushi 0
    pop.v.i local.a
    pushi 0
    pop.v.i local.k
fill:
    push.s "w"
    push.l local.k
    call.i string 1
    add.v.s
    push.l local.k
    conv.v.i
    pop.v.v local.a[]
    push.l local.k
    pushi 1
    add.i.v
    pop.v.v local.k
    push.l local.k
    push.i 1000
    set.i.v lt
    bt fill
)", R"(    push.l local.i
    pushi 7
    mul.i.v
    push.i 1000
    mod.i.v
    conv.v.i
    push.v local.a[]
)", R"(    push.l local.k
    conv.v.i
    push.v local.a[]
)");
// The nil test plays the part of ds_map_exists, which keeps the bytecode's two paths: a first
// sight stores 1, a later one reads and writes back. The weight k + 1 makes the sum depend on
// which key holds which count, beyond the plain total of 10^6.
inline const char* const kWordsLua = R"(
local t0 = os.clock()
local a = {}
for k = 0, 999 do a[k] = "w" .. k end
local m = {}
for i = 0, 999999 do
  local w = a[(i * 7) % 1000]
  if m[w] ~= nil then m[w] = m[w] + 1 else m[w] = 1 end
end
local s = 0
for k = 0, 999 do s = s + m[a[k]] * (k + 1) end
io.write(os.clock() - t0, " ", s, "\n")
)";

// ---- The same count with each key made again from its number, as a program reading words makes them ----
inline const std::string kWordsMade = "\n" + WordCount("", R"(    push.s "w"
    push.l local.i
    pushi 7
    mul.i.v
    push.i 1000
    mod.i.v
    call.i string 1
    add.v.s
)", R"(    push.s "w"
    push.l local.k
    call.i string 1
    add.v.s
)");
// The keys match only because i and k are Lua integers: (i * 7) % 1000 stays an integer and joins
// as "w7". A float would join as "w7.0", and the lookup m["w" .. k] in the summing loop would then
// find nil.
inline const char* const kWordsMadeLua = R"(
local t0 = os.clock()
local m = {}
for i = 0, 999999 do
  local w = "w" .. ((i * 7) % 1000)
  if m[w] ~= nil then m[w] = m[w] + 1 else m[w] = 1 end
end
local s = 0
for k = 0, 999 do s = s + m["w" .. k] * (k + 1) end
io.write(os.clock() - t0, " ", s, "\n")
)";

// ---- Life on a 64 x 64 torus in two ds_grids for 100 generations: the neighbours counted through ----
// ds_grid_get, the rule's parts joined as typed bools; checksum: the last live count * 10^6 + every count.
inline const char* const kLife = R"(
    push.i 64
    conv.i.v
    push.i 64
    conv.i.v
    call.i ds_grid_create 2
    pop.v.v local.g
    push.i 64
    conv.i.v
    push.i 64
    conv.i.v
    call.i ds_grid_create 2
    pop.v.v local.h
    pushi 0
    pop.v.i local.y
seedy:
    pushi 0
    pop.v.i local.x
seedx:
    push.l local.x
    push.l local.y
    pushi 7
    mul.i.v
    add.v.v
    push.l local.x
    push.l local.y
    mul.v.v
    add.v.v
    pushi 3
    mod.i.v
    pushi 0
    set.i.v eq
    conv.b.v
    push.l local.y
    push.l local.x
    push.l local.g
    call.i ds_grid_set 4
    popz.v
    push.l local.x
    pushi 1
    add.i.v
    pop.v.v local.x
    push.l local.x
    push.i 64
    set.i.v lt
    bt seedx
    push.l local.y
    pushi 1
    add.i.v
    pop.v.v local.y
    push.l local.y
    push.i 64
    set.i.v lt
    bt seedy
    pushi 0
    pop.v.i local.total
    pushi 0
    pop.v.i local.gen
gen:
    pushi 0
    pop.v.i local.live
    pushi 0
    pop.v.i local.y
rowy:
    pushi 0
    pop.v.i local.x
colx:
    pushi 0
    pop.v.i local.n
    push.i -1
    pop.v.i local.dy
ny:
    push.i -1
    pop.v.i local.dx
nx:
    push.l local.dx
    pushi 0
    set.i.v ne
    push.l local.dy
    pushi 0
    set.i.v ne
    or.b.b
    bf skip
    push.l local.n
    push.l local.y
    push.l local.dy
    add.v.v
    push.i 64
    add.i.v
    push.i 64
    mod.i.v
    push.l local.x
    push.l local.dx
    add.v.v
    push.i 64
    add.i.v
    push.i 64
    mod.i.v
    push.l local.g
    call.i ds_grid_get 3
    add.v.v
    pop.v.v local.n
skip:
    push.l local.dx
    pushi 1
    add.i.v
    pop.v.v local.dx
    push.l local.dx
    pushi 1
    set.i.v le
    bt nx
    push.l local.dy
    pushi 1
    add.i.v
    pop.v.v local.dy
    push.l local.dy
    pushi 1
    set.i.v le
    bt ny
    push.l local.n
    pushi 3
    set.i.v eq
    push.l local.n
    pushi 2
    set.i.v eq
    push.l local.y
    push.l local.x
    push.l local.g
    call.i ds_grid_get 3
    conv.v.b
    and.b.b
    or.b.b
    pop.v.b local.alive
    push.l local.alive
    push.l local.y
    push.l local.x
    push.l local.h
    call.i ds_grid_set 4
    popz.v
    push.l local.live
    push.l local.alive
    add.v.v
    pop.v.v local.live
    push.l local.x
    pushi 1
    add.i.v
    pop.v.v local.x
    push.l local.x
    push.i 64
    set.i.v lt
    bt colx
    push.l local.y
    pushi 1
    add.i.v
    pop.v.v local.y
    push.l local.y
    push.i 64
    set.i.v lt
    bt rowy
    push.l local.g
    pop.v.v local.t
    push.l local.h
    pop.v.v local.g
    push.l local.t
    pop.v.v local.h
    push.l local.total
    push.l local.live
    add.v.v
    pop.v.v local.total
    push.l local.gen
    pushi 1
    add.i.v
    pop.v.v local.gen
    push.l local.gen
    push.i 100
    set.i.v lt
    bt gen
    push.l local.live
    push.i 1000000
    mul.i.v
    push.l local.total
    add.v.v
    ret.v
)";
// Cells hold 1 or 0 instead of booleans because they are added into n. Every cell of h is written
// before the two tables change places, so nothing of the older generation is left in it. live is
// declared outside the loop because the checksum needs its last value: 332 alive at the end and
// 48745 over all generations give 332048745. The sum can't reach the 10^6 place, as 100
// generations of 4,096 cells make at most 409600.
inline const char* const kLifeLua = R"(
local t0 = os.clock()
local N = 64
local g, h = {}, {}
for x = 0, N - 1 do g[x] = {} h[x] = {} for y = 0, N - 1 do g[x][y] = ((x + y * 7 + x * y) % 3 == 0) and 1 or 0 h[x][y] = 0 end end
local total, live = 0, 0
for gen = 1, 100 do
  live = 0
  for y = 0, N - 1 do
    for x = 0, N - 1 do
      local n = 0
      for dy = -1, 1 do
        for dx = -1, 1 do
          if dx ~= 0 or dy ~= 0 then n = n + g[(x + dx + N) % N][(y + dy + N) % N] end
        end
      end
      local alive = (n == 3) or (n == 2 and g[x][y] ~= 0)
      h[x][y] = alive and 1 or 0
      if alive then live = live + 1 end
    end
  end
  g, h = h, g
  total = total + live
end
io.write(os.clock() - t0, " ", live * 1000000 + total, "\n")
)";

// ---- 10^6 calls of a script of four arguments: h = (h * 31 + i) mod 1000003 -------------------------
inline const char* const kCallsMain = R"(
    push.d 0
    pop.v.d local.h
    pushi 0
    pop.v.i local.i
top:
    push.i 1000003
    conv.i.v
    pushi 31
    conv.i.v
    push.l local.i
    push.l local.h
    call.i step 4
    pop.v.v local.h
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt top
    push.l local.h
    ret.v
)";
// The caller pushes 1000003, 31, i and h in that order, so h is arg.0, i is arg.1, 31 is arg.2 and
// the modulus is arg.3. The first rounds give h = 0, then 0 * 31 + 1 = 1, then 1 * 31 + 2 = 33,
// then 33 * 31 + 3 = 1026. The modulus keeps h below 1000003, so h * 31 + i stays near 32 million
// at most and is exact in a double.
inline const char* const kCallsScript = R"(
    push.v arg.0
    push.v arg.2
    mul.v.v
    push.v arg.1
    add.v.v
    push.v arg.3
    mod.v.v
    ret.v
)";
// The factor and the modulus are passed on each call, though they don't change, so that the call
// carries four arguments as the bytecode's does. The clock starts after the function is made.
inline const char* const kCallsLua = R"(
local function step(a, b, c, d) return (a * c + b) % d end
local t0 = os.clock()
local h = 0
for i = 0, 999999 do h = step(h, i, 31, 1000003) end
io.write(os.clock() - t0, " ", h, "\n")
)";

// ---- The primes up to 10^6 by a sieve in a local array -----------------------------------------------
inline const char* const kSieve = R"(
    push.i 1000000
    pop.v.i local.n
    pushi 0
    pop.v.i local.a
    pushi 0
    pop.v.i local.i
fill:
    pushi 1
    conv.i.v
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v le
    bt fill
    pushi 0
    pop.v.i local.c
    pushi 2
    pop.v.i local.i
outer:
    push.l local.i
    conv.v.i
    push.v local.a[]
    pushi 0
    set.i.v ne
    bf skip
    push.l local.c
    pushi 1
    add.i.v
    pop.v.v local.c
    push.l local.i
    push.l local.i
    mul.v.v
    pop.v.v local.j
inner:
    push.l local.j
    push.l local.n
    set.v.v le
    bf skip
    pushi 0
    conv.i.v
    push.l local.j
    conv.v.i
    pop.v.v local.a[]
    push.l local.j
    push.l local.i
    add.v.v
    pop.v.v local.j
    b inner
skip:
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v le
    bt outer
    push.l local.c
    ret.v
)";
// Crossing out starts at i * i because a smaller multiple of i has a smaller prime factor and is
// already 0: for i = 3 it goes 9, 12, 15. From i = 1001 on, i * i is past n and the inner loop
// doesn't run at all, yet the outer loop must go on to n to count the larger primes. Indices 0 and
// 1 keep their 1 but aren't counted, since counting begins at 2.
inline const char* const kSieveLua = R"(
local t0 = os.clock()
local n = 1000000
local a = {}
for i = 0, n do a[i] = 1 end
local c = 0
for i = 2, n do
  if a[i] ~= 0 then
    c = c + 1
    local j = i * i
    while j <= n do a[j] = 0 j = j + i end
  end
end
io.write(os.clock() - t0, " ", c, "\n")
)";

// The sieve as other compilers write it: its flags stored as typed bools (push.b, pop.v.b) into a
// local's array, or as typed ints (pushi, pop.v.i) into a global's.
inline std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& swaps) {
    // The swaps are applied in list order, each to the text the earlier ones left, so a later
    // pattern can match what an earlier swap put in. A pattern that isn't found changes nothing
    // and gives no sign of it. The patterns below must therefore keep the exact spelling of
    // kSieve, line breaks and four-space indents included. If they drift apart, the variant is
    // partly or wholly the plain sieve and can still return the right checksum.
    for (const auto& [from, to] : swaps) {
        // The search goes on after the inserted text, so a replacement that contains its own
        // pattern isn't matched again and the loop ends. The pattern must not be empty: an empty
        // one is found at every position and the loop would not finish.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    }
    return text;
}
inline std::string SieveTyped() {
    // The first swap hits the fill loop, the second the crossing-out loop; they differ in both the
    // value and the index local, so neither matches the other's place. The conversion to a value
    // goes away because the store itself now names the type it pops. The read in the outer loop is
    // left as it is and compares the stored bool with the integer 0.
    return Replaced(kSieve, {{"pushi 1\n    conv.i.v\n    push.l local.i\n    conv.v.i\n    pop.v.v local.a[]",
                              "push.b 1\n    push.l local.i\n    conv.v.i\n    pop.v.b local.a[]"},
                             {"pushi 0\n    conv.i.v\n    push.l local.j\n    conv.v.i\n    pop.v.v local.a[]",
                              "push.b 0\n    push.l local.j\n    conv.v.i\n    pop.v.b local.a[]"}});
}
inline std::string SieveGlobal() {
    // All four swaps belong together: the first assignment, the two stores and the one read must
    // name the same array, or the program would fill one and test another. The newline at the end
    // of the first pattern keeps it to the plain assignment. The stores also lose their conversion
    // and pop an int directly.
    return Replaced(kSieve, {{"pushi 0\n    pop.v.i local.a\n", "pushi 0\n    pop.v.i global.a\n"},
                             {"pushi 1\n    conv.i.v\n    push.l local.i\n    conv.v.i\n    pop.v.v local.a[]",
                              "pushi 1\n    push.l local.i\n    conv.v.i\n    pop.v.i global.a[]"},
                             {"pushi 0\n    conv.i.v\n    push.l local.j\n    conv.v.i\n    pop.v.v local.a[]",
                              "pushi 0\n    push.l local.j\n    conv.v.i\n    pop.v.i global.a[]"},
                             {"push.v local.a[]", "push.v global.a[]"}});
}

// ---- 300,000 pseudo-random numbers in a global array sorted by a recursive script --------------------
inline const char* const kSortMain = R"(
    push.i 300000
    pop.v.i local.n
    pushi 0
    pop.v.i global.a
    pushi 1
    pop.v.i local.x
    pushi 0
    pop.v.i local.i
fill:
    push.l local.x
    push.i 16807
    mul.i.v
    push.i 2147483647
    mod.i.v
    pop.v.v local.x
    push.l local.x
    push.l local.i
    conv.v.i
    pop.v.v global.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt fill
    push.l local.n
    pushi 1
    sub.i.v
    pushi 0
    conv.i.v
    call.i qs 2
    popz.v
    push.d 0
    pop.v.d local.s
    pushi 0
    pop.v.i local.i
sum:
    push.l local.s
    push.l local.i
    conv.v.i
    push.v global.a[]
    push.i 1000
    mod.i.v
    push.l local.i
    pushi 1
    add.i.v
    mul.v.v
    add.v.v
    pop.v.v local.s
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt sum
    push.l local.s
    ret.v
)";
// qs(lo, hi): Hoare's partition around the middle element, then both sides.
inline const char* const kSortScript = R"(
    push.v arg.0
    push.v arg.1
    set.v.v lt
    bf out
    push.v arg.0
    pop.v.v local.i
    push.v arg.1
    pop.v.v local.j
    push.v arg.0
    push.v arg.1
    add.v.v
    pushi 2
    rem.i.v
    conv.v.i
    push.v global.a[]
    pop.v.v local.p
loop:
left:
    push.l local.i
    conv.v.i
    push.v global.a[]
    push.l local.p
    set.v.v lt
    bf right
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    b left
right:
    push.l local.p
    push.l local.j
    conv.v.i
    push.v global.a[]
    set.v.v lt
    bf swap
    push.l local.j
    pushi 1
    sub.i.v
    pop.v.v local.j
    b right
swap:
    push.l local.i
    push.l local.j
    set.v.v le
    bf recurse
    push.l local.i
    conv.v.i
    push.v global.a[]
    pop.v.v local.t
    push.l local.j
    conv.v.i
    push.v global.a[]
    push.l local.i
    conv.v.i
    pop.v.v global.a[]
    push.l local.t
    push.l local.j
    conv.v.i
    pop.v.v global.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.j
    pushi 1
    sub.i.v
    pop.v.v local.j
    push.l local.i
    push.l local.j
    set.v.v le
    bt loop
recurse:
    push.l local.j
    push.v arg.0
    call.i qs 2
    popz.v
    push.v arg.1
    push.l local.i
    call.i qs 2
    popz.v
out:
    pushi 0
    conv.i.v
    ret.v
)";
// qs reads a as a global, which is looked up when the function runs, so assigning a after the
// definition works. The line s + a[i] % 1000 * (i + 1) groups as (a[i] % 1000) * (i + 1), and the
// position weight makes the checksum depend on the order of the elements. The generator starts
// 16807, 282475249, and its products stay below 2^46, exact in a double. Lua's // stands where the
// bytecode has rem, and % where it has mod.
inline const char* const kSortLua = R"(
local function qs(lo, hi)
  if lo < hi then
    local i, j = lo, hi
    local p = a[(lo + hi) // 2]
    repeat
      while a[i] < p do i = i + 1 end
      while p < a[j] do j = j - 1 end
      if i <= j then
        local t = a[i] a[i] = a[j] a[j] = t
        i = i + 1 j = j - 1
      end
    until not (i <= j)
    qs(lo, j)
    qs(i, hi)
  end
  return 0
end
local t0 = os.clock()
local n = 300000
a = {}
local x = 1
for i = 0, n - 1 do x = x * 16807 % 2147483647 a[i] = x end
qs(0, n - 1)
local s = 0
for i = 0, n - 1 do s = s + a[i] % 1000 * (i + 1) end
io.write(os.clock() - t0, " ", s, "\n")
)";

// ---- Mandelbrot: the points of a 400 x 400 grid still bounded after 50 steps -------------------------
inline const char* const kMandelbrot = R"(
    push.i 400
    pop.v.i local.n
    pushi 0
    pop.v.i local.c
    pushi 0
    pop.v.i local.y
rows:
    push.l local.y
    pushi 2
    mul.i.v
    push.l local.n
    div.v.v
    pushi 1
    sub.i.v
    pop.v.v local.ci
    pushi 0
    pop.v.i local.x
cols:
    push.l local.x
    pushi 2
    mul.i.v
    push.l local.n
    div.v.v
    push.d 1.5
    sub.d.v
    pop.v.v local.cr
    push.d 0
    pop.v.d local.zr
    push.d 0
    pop.v.d local.zi
    pushi 0
    pop.v.i local.k
iter:
    push.l local.zr
    push.l local.zr
    mul.v.v
    push.l local.zi
    push.l local.zi
    mul.v.v
    sub.v.v
    push.l local.cr
    add.v.v
    pop.v.v local.t
    push.l local.zr
    pushi 2
    mul.i.v
    push.l local.zi
    mul.v.v
    push.l local.ci
    add.v.v
    pop.v.v local.zi
    push.l local.t
    pop.v.v local.zr
    push.l local.zr
    push.l local.zr
    mul.v.v
    push.l local.zi
    push.l local.zi
    mul.v.v
    add.v.v
    pushi 4
    set.i.v gt
    bt out
    push.l local.k
    pushi 1
    add.i.v
    pop.v.v local.k
    push.l local.k
    pushi 50
    set.i.v lt
    bt iter
    push.l local.c
    pushi 1
    add.i.v
    pop.v.v local.c
out:
    push.l local.x
    pushi 1
    add.i.v
    pop.v.v local.x
    push.l local.x
    push.l local.n
    set.v.v lt
    bt cols
    push.l local.y
    pushi 1
    add.i.v
    pop.v.v local.y
    push.l local.y
    push.l local.n
    set.v.v lt
    bt rows
    push.l local.c
    ret.v
)";
// The inside flag replaces the bytecode's jump past the counting. t holds the new real part until
// zi has been computed from the old one. Point (300, 200) has c = 0, stays at 0 for all 50 steps
// and is counted. Point (0, 0) has c = -1.5 - i: the first step gives 2.25 + 1 = 3.25, the second
// -0.25 + 2i with 4.0625, which is over 4, so it's left out. Both sides compute in the same order,
// so they round alike.
inline const char* const kMandelbrotLua = R"(
local t0 = os.clock()
local n = 400
local c = 0
for y = 0, n - 1 do
  local ci = y * 2 / n - 1
  for x = 0, n - 1 do
    local cr = x * 2 / n - 1.5
    local zr, zi, k = 0.0, 0.0, 0
    local inside = 1
    while true do
      local t = zr * zr - zi * zi + cr
      zi = zr * 2 * zi + ci
      zr = t
      if zr * zr + zi * zi > 4 then inside = 0 break end
      k = k + 1
      if not (k < 50) then break end
    end
    c = c + inside
  end
end
io.write(os.clock() - t0, " ", c, "\n")
)";

// ---- Spectral norm of a 200 x 200 matrix, ten rounds: u, v and a scratch vector in one local array ----
inline const char* const kSpectralMain = R"(
    push.i 200
    pop.v.i local.n
    pushi 0
    pop.v.i local.a
    pushi 0
    pop.v.i local.i
zero:
    push.d 0
    conv.d.v
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    pushi 3
    mul.i.v
    set.v.v lt
    bt zero
    pushi 0
    pop.v.i local.i
ones:
    push.d 1
    conv.d.v
    push.l local.i
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt ones
    pushi 0
    pop.v.i local.r
round:
    pushi 0
    pop.v.i local.src
    push.l local.n
    pop.v.v local.dst
    push.l local.r
    pushi 2
    mod.i.v
    pushi 1
    set.i.v eq
    bf av
    push.l local.n
    pop.v.v local.src
    pushi 0
    pop.v.i local.dst
av:
    pushi 0
    pop.v.i local.i
avi:
    push.d 0
    pop.v.d local.s
    pushi 0
    pop.v.i local.j
avj:
    push.l local.s
    push.l local.j
    push.l local.i
    call.i A 2
    push.l local.src
    push.l local.j
    add.v.v
    conv.v.i
    push.v local.a[]
    mul.v.v
    add.v.v
    pop.v.v local.s
    push.l local.j
    pushi 1
    add.i.v
    pop.v.v local.j
    push.l local.j
    push.l local.n
    set.v.v lt
    bt avj
    push.l local.s
    push.l local.n
    pushi 2
    mul.i.v
    push.l local.i
    add.v.v
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt avi
    pushi 0
    pop.v.i local.i
atvi:
    push.d 0
    pop.v.d local.s
    pushi 0
    pop.v.i local.j
atvj:
    push.l local.s
    push.l local.i
    push.l local.j
    call.i A 2
    push.l local.n
    pushi 2
    mul.i.v
    push.l local.j
    add.v.v
    conv.v.i
    push.v local.a[]
    mul.v.v
    add.v.v
    pop.v.v local.s
    push.l local.j
    pushi 1
    add.i.v
    pop.v.v local.j
    push.l local.j
    push.l local.n
    set.v.v lt
    bt atvj
    push.l local.s
    push.l local.dst
    push.l local.i
    add.v.v
    conv.v.i
    pop.v.v local.a[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt atvi
    push.l local.r
    pushi 1
    add.i.v
    pop.v.v local.r
    push.l local.r
    pushi 20
    set.i.v lt
    bt round
    push.d 0
    pop.v.d local.b
    push.d 0
    pop.v.d local.w
    pushi 0
    pop.v.i local.i
sum:
    push.l local.b
    push.l local.i
    conv.v.i
    push.v local.a[]
    push.l local.n
    push.l local.i
    add.v.v
    conv.v.i
    push.v local.a[]
    mul.v.v
    add.v.v
    pop.v.v local.b
    push.l local.w
    push.l local.n
    push.l local.i
    add.v.v
    conv.v.i
    push.v local.a[]
    push.l local.n
    push.l local.i
    add.v.v
    conv.v.i
    push.v local.a[]
    mul.v.v
    add.v.v
    pop.v.v local.w
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt sum
    push.l local.b
    push.l local.w
    div.v.v
    call.i sqrt 1
    push.d 1000000000
    mul.d.v
    call.i floor 1
    ret.v
)";
// A(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1)
inline const char* const kSpectralScript = R"(
    push.v arg.0
    push.v arg.1
    add.v.v
    pop.v.v local.q
    push.l local.q
    push.l local.q
    pushi 1
    add.i.v
    mul.v.v
    pushi 2
    div.i.v
    push.v arg.0
    add.v.v
    pushi 1
    add.i.v
    pop.v.v local.q
    push.d 1
    conv.d.v
    push.l local.q
    div.v.v
    ret.v
)";
// One table holds three vectors of n: u at 0, v at n, the scratch vector at 2n. Each of the 20
// passes multiplies by A into the scratch vector, then by its transpose, A(j, i), into dst. Even
// passes go from u to v and odd ones from v to u, which makes ten full rounds. Writing the second
// product straight over src or dst's input would spoil values still to be read, hence the scratch
// part. The root, about 1.274223601, is scaled by 10^9 and floored to an integer.
inline const char* const kSpectralLua = R"(
local function A(i, j) local ij = i + j return 1.0 / (ij * (ij + 1) / 2 + i + 1) end
local t0 = os.clock()
local n = 200
local a = {}
for i = 0, 3 * n - 1 do a[i] = 0.0 end
for i = 0, n - 1 do a[i] = 1.0 end
for r = 0, 19 do
  local src, dst = 0, n
  if r % 2 == 1 then src, dst = n, 0 end
  for i = 0, n - 1 do local s = 0.0 for j = 0, n - 1 do s = s + A(i, j) * a[src + j] end a[2 * n + i] = s end
  for i = 0, n - 1 do local s = 0.0 for j = 0, n - 1 do s = s + A(j, i) * a[2 * n + j] end a[dst + i] = s end
end
local vBv, vv = 0.0, 0.0
for i = 0, n - 1 do vBv = vBv + a[i] * a[n + i] vv = vv + a[n + i] * a[n + i] end
io.write(os.clock() - t0, " ", math.floor(math.sqrt(vBv / vv) * 1e9), "\n")
)";

// ---- Recursive fib(30) reading its argument as a compiler does, through the argument0 variable ------
inline const char* const kFibMain = R"(
    pushi 30
    conv.i.v
    call.i fib 1
    ret.v
)";
// A call with n below 3 returns 1 and any other returns the sum of its two calls, so the result
// equals the number of calls that stop at once. fib(30) = 832040 therefore takes 832040 such calls
// and 832039 others, 1,664,079 in all. The first result waits on the stack while the second call
// runs.
inline const char* const kFibScript = R"(
    push.b builtin.%argument0
    pushi 3
    set.i.v lt
    bf more
    pushi 1
    conv.i.v
    ret.v
more:
    push.b builtin.%argument0
    pushi 1
    sub.i.v
    call.i fib 1
    push.b builtin.%argument0
    pushi 2
    sub.i.v
    call.i fib 1
    add.v.v
    ret.v
)";
// Written as local function, the name is already in scope inside its own body, which the recursion
// needs. The cut-off is the same n < 3, so the number of calls is the same as in the bytecode.
inline const char* const kFibLua = R"(
local function fib(n) if n < 3 then return 1 end return fib(n - 1) + fib(n - 2) end
local t = os.clock()
local r = fib(30)
io.write(os.clock() - t, " ", r, "\n")
)";

// ---- Binary trees of two-element arrays: a stretch tree, many short-lived trees, one long-lived -----
// make(d) is [make(d - 1), make(d - 1)] down to the leaf [0, 0]; check(t) counts the nodes.
constexpr int kTreeDepth = 14;
// The depth goes up by two from here, so kTreeDepth minus this must be even for the last round to
// build trees of kTreeDepth. With 4 and 14 the rounds are 4, 6, 8, 10, 12 and 14.
constexpr int kTreeMinDepth = 4;
// Trees of depth d are made 2^(kTreeDepth - d + kTreeSpread) times.
constexpr int kTreeSpread = 1;
// The sizes are written into the text as numbers, so the bytecode and TreesLua change together,
// but the expected checksum in All() doesn't. A tree of depth d has 2^(d + 1) - 1 nodes. The
// stretch tree of depth 15 gives 65535, the kept one of depth 14 gives 32767. The rounds give 2048
// * 31, 512 * 127, 128 * 511, 32 * 2047, 8 * 8191 and 2 * 32767. Together they make 488788.
inline std::string TreesMain() {
    // The kept tree is stored in a local before the rounds and checked only after them, so it
    // stays alive while all the short-lived trees come and go. The count of trees is divided by 4
    // for each two levels of depth, which keeps the nodes per round nearly level, from 63488 up to
    // 65534.
    return R"(
    push.i )" + std::to_string(kTreeDepth + 1) + R"(
    conv.i.v
    call.i make 1
    call.i check 1
    pop.v.v local.total
    push.i )" + std::to_string(kTreeDepth) + R"(
    conv.i.v
    call.i make 1
    pop.v.v local.keep
    push.i )" + std::to_string(1 << (kTreeDepth - kTreeMinDepth + kTreeSpread)) + R"(
    pop.v.i local.iters
    push.i )" + std::to_string(kTreeMinDepth) + R"(
    pop.v.i local.d
depth:
    pushi 0
    pop.v.i local.i
many:
    push.l local.total
    push.l local.d
    call.i make 1
    call.i check 1
    add.v.v
    pop.v.v local.total
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.iters
    set.v.v lt
    bt many
    push.l local.iters
    pushi 4
    div.i.v
    pop.v.v local.iters
    push.l local.d
    pushi 2
    add.i.v
    pop.v.v local.d
    push.l local.d
    push.i )" + std::to_string(kTreeDepth) + R"(
    set.i.v le
    bt depth
    push.l local.total
    push.l local.keep
    call.i check 1
    add.v.v
    ret.v
)";
}
// make(d): the children first, then the pair written back to front into a fresh local.
inline const char* const kTreesMake = R"(
    push.b builtin.%argument0
    pushi 0
    set.i.v gt
    bf leaf
    push.b builtin.%argument0
    pushi 1
    sub.i.v
    call.i make 1
    pop.v.v local.left
    push.b builtin.%argument0
    pushi 1
    sub.i.v
    call.i make 1
    pop.v.v local.right
    push.l local.right
    pushi 1
    pop.v.v local.node[]
    push.l local.left
    pushi 0
    pop.v.v local.node[]
    push.l local.node
    ret.v
leaf:
    pushi 0
    conv.i.v
    pushi 1
    pop.v.v local.node[]
    pushi 0
    conv.i.v
    pushi 0
    pop.v.v local.node[]
    push.l local.node
    ret.v
)";
// A leaf is known by its first element alone: it's the number 0 there and an array in an inner
// node. The argument is copied to a local first because the element reads name a local array. The
// sum of the left side stays on the stack during the call for the right side, then 1 is added for
// the node itself.
inline const char* const kTreesCheck = R"(
    push.b builtin.%argument0
    pop.v.v local.tree
    pushi 0
    push.v local.tree[]
    call.i is_array 1
    conv.v.b
    bf leaf
    pushi 0
    push.v local.tree[]
    call.i check 1
    pushi 1
    push.v local.tree[]
    call.i check 1
    add.v.v
    pushi 1
    add.i.v
    ret.v
leaf:
    pushi 1
    conv.i.v
    ret.v
)";
inline std::string TreesLua() {
    // The pair is a table with elements 1 and 2, so t[1] is what the bytecode reads as element 0.
    // Integer division by 4 takes the count 2048, 512, 128, 32, 8, 2. The 2 // 4 after the last
    // depth gives 0, but no round uses it.
    return R"(
local function make(d)
  if d > 0 then
    local left = make(d - 1)
    local right = make(d - 1)
    return {left, right}
  end
  return {0, 0}
end
local function check(t)
  if type(t[1]) == "table" then return check(t[1]) + check(t[2]) + 1 end
  return 1
end
local t0 = os.clock()
local n, iters = )" + std::to_string(kTreeDepth) + ", " + std::to_string(1 << (kTreeDepth - kTreeMinDepth + kTreeSpread)) + R"(
local total = check(make(n + 1))
local keep = make(n)
for d = )" + std::to_string(kTreeMinDepth) + R"(, n, 2 do
  for i = 1, iters do total = total + check(make(d)) end
  iters = iters // 4
end
total = total + check(keep)
io.write(os.clock() - t0, " ", total, "\n")
)";
}

// ---- Fannkuch-redux of 9: the flips of every permutation, counted in local arrays -------------------
inline const char* const kFannkuch = R"(
    pushi 9
    pop.v.i local.n
    pushi 0
    pop.v.i local.i
init:
    push.l local.i
    push.l local.i
    conv.v.i
    pop.v.v local.p1[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt init
    push.l local.n
    pop.v.v local.r
    pushi 0
    pop.v.i local.maxf
    pushi 0
    pop.v.i local.sum
    pushi 0
    pop.v.i local.pc
outer:
counts:
    push.l local.r
    pushi 1
    set.i.v ne
    bf copy_start
    push.l local.r
    push.l local.r
    pushi 1
    sub.i.v
    conv.v.i
    pop.v.v local.c[]
    push.l local.r
    pushi 1
    sub.i.v
    pop.v.v local.r
    b counts
copy_start:
    pushi 0
    pop.v.i local.i
copy:
    push.l local.i
    conv.v.i
    push.v local.p1[]
    push.l local.i
    conv.v.i
    pop.v.v local.p[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.n
    set.v.v lt
    bt copy
    pushi 0
    pop.v.i local.f
    pushi 0
    push.v local.p[]
    pop.v.v local.k
flip:
    push.l local.k
    pushi 0
    set.i.v ne
    bf flipped
    pushi 0
    pop.v.i local.i
    push.l local.k
    pop.v.v local.j
swap:
    push.l local.i
    push.l local.j
    set.v.v lt
    bf swapped
    push.l local.i
    conv.v.i
    push.v local.p[]
    pop.v.v local.t
    push.l local.j
    conv.v.i
    push.v local.p[]
    push.l local.i
    conv.v.i
    pop.v.v local.p[]
    push.l local.t
    push.l local.j
    conv.v.i
    pop.v.v local.p[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.j
    pushi 1
    sub.i.v
    pop.v.v local.j
    b swap
swapped:
    push.l local.f
    pushi 1
    add.i.v
    pop.v.v local.f
    pushi 0
    push.v local.p[]
    pop.v.v local.k
    b flip
flipped:
    push.l local.f
    push.l local.maxf
    set.v.v gt
    bf signed
    push.l local.f
    pop.v.v local.maxf
signed:
    push.l local.pc
    pushi 2
    mod.i.v
    pushi 0
    set.i.v eq
    bf odd
    push.l local.sum
    push.l local.f
    add.v.v
    pop.v.v local.sum
    b next
odd:
    push.l local.sum
    push.l local.f
    sub.v.v
    pop.v.v local.sum
next:
    push.l local.r
    push.l local.n
    set.v.v eq
    bt done
    pushi 0
    push.v local.p1[]
    pop.v.v local.p0
    pushi 0
    pop.v.i local.i
rotate:
    push.l local.i
    push.l local.r
    set.v.v lt
    bf rotated
    push.l local.i
    pushi 1
    add.i.v
    conv.v.i
    push.v local.p1[]
    push.l local.i
    conv.v.i
    pop.v.v local.p1[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    b rotate
rotated:
    push.l local.p0
    push.l local.r
    conv.v.i
    pop.v.v local.p1[]
    push.l local.r
    conv.v.i
    push.v local.c[]
    pushi 1
    sub.i.v
    push.l local.r
    conv.v.i
    pop.v.v local.c[]
    push.l local.r
    conv.v.i
    push.v local.c[]
    pushi 0
    set.i.v gt
    bt advanced
    push.l local.r
    pushi 1
    add.i.v
    pop.v.v local.r
    b next
advanced:
    push.l local.pc
    pushi 1
    add.i.v
    pop.v.v local.pc
    b outer
done:
    push.l local.sum
    pushi 100
    mul.i.v
    push.l local.maxf
    add.v.v
    ret.v
)";
// c[r] says how many turns of the first r + 1 elements remain, and r carries over from one
// permutation to the next. From the identity, r runs down to 1 and sets c[1] = 2. The step then
// swaps the first two elements and leaves c[1] = 1, so the next permutation is ready. When a count
// reaches 0, r goes up, and the loop at the top refills the counts below it. The checksum is 8629
// * 100 + 30: the alternating sum, then the most flips.
inline const char* const kFannkuchLua = R"(
local t0 = os.clock()
local n = 9
local p1, p, c = {}, {}, {}
for i = 0, n - 1 do p1[i] = i end
local r, maxf, sum, pc = n, 0, 0, 0
while true do
  while r ~= 1 do c[r - 1] = r r = r - 1 end
  for i = 0, n - 1 do p[i] = p1[i] end
  local f = 0
  local k = p[0]
  while k ~= 0 do
    local i, j = 0, k
    while i < j do local t = p[i] p[i] = p[j] p[j] = t i = i + 1 j = j - 1 end
    f = f + 1
    k = p[0]
  end
  if f > maxf then maxf = f end
  if pc % 2 == 0 then sum = sum + f else sum = sum - f end
  local finished = false
  while true do
    if r == n then finished = true break end
    local p0 = p1[0]
    for i = 0, r - 1 do p1[i] = p1[i + 1] end
    p1[r] = p0
    c[r] = c[r] - 1
    if c[r] > 0 then break end
    r = r + 1
  end
  if finished then break end
  pc = pc + 1
end
io.write(os.clock() - t0, " ", sum * 100 + maxf, "\n")
)";

// ---- Bytecode helpers for fields of an instance whose id a local holds --------------------------------
// Reads `field` of the instance id in local `id`, as `id.field` compiles with script objects off.
inline std::string Field(const std::string& id, const std::string& field) {
    // The id is converted to an int and taken from the stack by the read, which leaves the field's
    // value in its place: the net effect is one value pushed. The text ends in a newline, as in
    // the other helpers, so pieces can be joined without anything between them.
    return "push.l local." + id + "\nconv.v.i\npush.v stack." + field + "\n";
}
// Pops the value on the stack into `field` of the instance id in local `id`.
inline std::string SetField(const std::string& id, const std::string& field) {
    // The value must be on the stack before this text runs: the id goes on top of it, and the
    // store takes both. Put before the value is pushed, it would store whatever lay underneath.
    return "push.l local." + id + "\nconv.v.i\npop.v.v stack." + field + "\n";
}
// o = instance_create(0, 0, 1): object 1 is the plain one of every bench game.
inline std::string CreateNode(const std::string& id) {
    // The arguments go last first: the object, then y, then x. The returned id is kept in the
    // local, which is all the other helpers need. The literal 1 is kPlainObject and must follow
    // it. A program that uses this must set instances in its BenchProgram entry, so that a room is
    // running when it starts.
    return "pushi 1\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\ncall.i instance_create 3\npop.v.v local." + id + "\n";
}
// The call's result is dropped with popz so that the stack is level again, which matters inside a
// loop. The local still holds the old id afterwards, so fields have to be read before this point.
inline std::string DestroyNode(const std::string& id) { return "push.l local." + id + "\ncall.i instance_destroy 1\npopz.v\n"; }

// ---- 10^6 method-like calls: a script of four arguments reads and writes two fields of argument 0 ----
// step(o, a, b, m): o.acc = (o.acc * 31 + a) mod m; o.hits += b; returns o.acc.
inline std::string MethodMain() {
    // Arguments are pushed m, b, a, o, so the id arrives as argument 0. The recurrence is the one
    // of the four-argument program, so h ends at the same 256782, while hits counts 10^6 calls.
    // The checksum is 256782 * 10^7 + 10^6 = 2567821000000. It's saved in local.s before the
    // instance is destroyed, because hits is read from that instance.
    return CreateNode("o") + "pushi 0\nconv.i.v\n" + SetField("o", "acc") + "pushi 0\nconv.i.v\n" + SetField("o", "hits") + R"(
    pushi 0
    pop.v.i local.i
top:
    push.i 1000003
    conv.i.v
    pushi 1
    conv.i.v
    push.l local.i
    push.l local.o
    call.i step 4
    pop.v.v local.h
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt top
    push.l local.h
    push.i 10000000
    mul.i.v
)" + Field("o", "hits") + "add.v.v\npop.v.v local.s\n" + DestroyNode("o") + "push.l local.s\nret.v\n";
}
// Every access reads argument 0 again and converts it to an int, the form in which an instance id
// goes before a stack field. For a store the id comes last, on top of the new value. The return
// value is read back from acc after both stores, so the script makes three field reads and two
// field writes per call.
inline const char* const kMethodScript = R"(
    push.b builtin.%argument0
    conv.v.i
    push.v stack.acc
    pushi 31
    mul.i.v
    push.b builtin.%argument1
    add.v.v
    push.b builtin.%argument3
    mod.v.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.acc
    push.b builtin.%argument0
    conv.v.i
    push.v stack.hits
    push.b builtin.%argument2
    add.v.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.hits
    push.b builtin.%argument0
    conv.v.i
    push.v stack.acc
    ret.v
)";
// The object is a table with the same two fields, and step returns o.acc by reading it again, as
// the script does. h is declared outside the loop because only the last return value enters the
// checksum.
inline const char* const kMethodLua = R"(
local function step(o, a, b, m)
  o.acc = (o.acc * 31 + a) % m
  o.hits = o.hits + b
  return o.acc
end
local t0 = os.clock()
local o = {acc = 0, hits = 0}
local h
for i = 0, 999999 do h = step(o, i, 1, 1000003) end
io.write(os.clock() - t0, " ", h * 10000000 + o.hits, "\n")
)";

// ---- N-body: the sun and four planets, positions, velocities and masses in instance fields --------
constexpr int kBodySteps = 20000;
// Position, velocity and mass of one body. The order of the members matters: the rows in
// StartingBodies fill them by position, and BodyMain and ArrayMain list them in the order of
// kBodyFields, pairing the two by index.
struct Body {
    double px, py, pz, vx, vy, vz, m;
};
// The usual starting state, the sun's velocity set so that the momentum is zero.
inline std::vector<Body> StartingBodies() {
    // The velocities in the table are per day, so multiplying by 365.24 days makes them per year.
    // With the sun's mass as 4 * pi^2, the gravitational constant is 1 when lengths are in
    // astronomical units and time in years, which is why the force and energy formulas have no
    // constant in them. One step of 0.01 is thus about 3.65 days.
    const double pi = 3.141592653589793, solarMass = 4 * pi * pi, year = 365.24;
    // The sun has to be the first row, because its velocity is corrected through b[0] below. There
    // must be five rows: the bytecode and Lua loops run to a literal 5, not to the size of this
    // vector.
    std::vector<Body> b = {
        {0, 0, 0, 0, 0, 0, solarMass},
        {4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01, 1.66007664274403694e-03 * year,
         7.69901118419740425e-03 * year, -6.90460016972063023e-05 * year, 9.54791938424326609e-04 * solarMass},
        {8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01, -2.76742510726862411e-03 * year,
         4.99852801234917238e-03 * year, 2.30417297573763929e-05 * year, 2.85885980666130812e-04 * solarMass},
        {1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01, 2.96460137564761618e-03 * year,
         2.37847173959480950e-03 * year, -2.96589568540237556e-05 * year, 4.36624404335156298e-05 * solarMass},
        {1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01, 2.68067772490389322e-03 * year,
         1.62824170038242295e-03 * year, -9.51592254519715870e-05 * year, 5.15138902046611451e-05 * solarMass},
    };
    double px = 0, py = 0, pz = 0;
    // The sun's own velocity is still zero here, so the sums hold the momentum of the planets
    // alone even though the loop covers all the rows.
    for (const Body& x : b) {
        px += x.vx * x.m;
        py += x.vy * x.m;
        pz += x.vz * x.m;
    }
    // The sun gets the opposite of the planets' momentum divided by its own mass, so the total is
    // zero up to rounding and the system as a whole doesn't drift. This must come after the sums
    // above, which would otherwise include the correction.
    b[0].vx = -px / solarMass;
    b[0].vy = -py / solarMass;
    b[0].vz = -pz / solarMass;
    return b;
}
// Seventeen significant digits are enough for any finite double to be read back as the same
// double. Both twins get their starting values through this text, so they begin from identical
// bits; with fewer digits the 20,000 steps could end in different checksums. The longest such text
// is about 24 characters, well inside the 40.
inline std::string Exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
// The order is that of the values arrays in BodyMain and ArrayMain, which loop over 7 fields with
// the same index. A field added here needs its value there and a new loop bound.
inline const char* const kBodyFields[] = {"px", "py", "pz", "vx", "vy", "vz", "m"};
// bodies[index local] into local `id`.
inline std::string BodyAt(const std::string& index, const std::string& id) {
    // global.bodies holds instance ids, not the bodies themselves. What reaches the local is an id
    // for Field and SetField to use, so a write through it changes the one shared instance. The
    // array is global because the main code fills it and the advance script, which has locals of
    // its own, reads it.
    return "push.l local." + index + "\nconv.v.i\npush.v global.bodies[]\npop.v.v local." + id + "\n";
}
// dx, dy, dz and d2 between the bodies in locals bi and bj.
inline std::string BodyDistance() {
    std::string t;
    // Each axis leaves its difference in local.dx, local.dy or local.dz, always bi minus bj. The
    // signs in the velocity updates rely on that direction: body i loses what body j gains.
    for (const char* axis : {"x", "y", "z"}) {
        t += Field("bi", std::string("p") + axis) + Field("bj", std::string("p") + axis) + "sub.v.v\npop.v.v local.d" + axis + "\n";
    }
    // The squares are added as (dx * dx + dy * dy) + dz * dz, the grouping that Lua gives the same
    // expression. Floating-point sums depend on grouping, so another order could change the last
    // digits of the energy.
    return t + "push.l local.dx\npush.l local.dx\nmul.v.v\npush.l local.dy\npush.l local.dy\nmul.v.v\nadd.v.v\n"
               "push.l local.dz\npush.l local.dz\nmul.v.v\nadd.v.v\npop.v.v local.d2\n";
}
// advance(): one step of 0.01 for every pair, then every position.
inline std::string BodyAdvance() {
    // The inner loop tests before its first round, because the last body has no partner: with i =
    // 4, j starts at 5 and the body must not run. Starting j at i + 1 takes each of the 10 pairs
    // once. The factor mag is 0.01 / (d2 * sqrt(d2)), the step over the distance cubed; the
    // constant is pushed first, so it's the dividend.
    std::string t = "pushi 0\npop.v.i local.i\nouter:\n" + BodyAt("i", "bi") +
                    "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.j\ninner:\n"
                    "push.l local.j\npushi 5\nset.i.v lt\nbf inner_done\n" + BodyAt("j", "bj") + BodyDistance() +
                    "push.d 0.01\npush.l local.d2\npush.l local.d2\ncall.i sqrt 1\nmul.v.v\ndiv.v.d\npop.v.v local.mag\n";
    // All the velocity changes of a pair use the distances and mag computed before this loop.
    // Positions don't change until every pair is done, so the order of the axes has no effect on
    // the result.
    for (const char* axis : {"x", "y", "z"}) {
        const std::string v = std::string("v") + axis, d = std::string("local.d") + axis;
        // The product is formed as (d * mass) * mag, the grouping of dx * bj.m * mag in the twin.
        // The old velocity lies beneath it on the stack for the subtraction. Each body is scaled
        // by the other's mass, since its own mass cancels out of its acceleration.
        t += Field("bi", v) + "push.l " + d + "\n" + Field("bj", "m") + "mul.v.v\npush.l local.mag\nmul.v.v\nsub.v.v\n" +
             SetField("bi", v);
        t += Field("bj", v) + "push.l " + d + "\n" + Field("bi", "m") + "mul.v.v\npush.l local.mag\nmul.v.v\nadd.v.v\n" +
             SetField("bj", v);
    }
    // Both loops are closed here and the pass over the positions begins. The lookup of body i
    // comes after the move label, so it's repeated each round. Placed before the label, it would
    // move the first body five times.
    t += "push.l local.j\npushi 1\nadd.i.v\npop.v.v local.j\nb inner\ninner_done:\n"
         "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt outer\n"
         "pushi 0\npop.v.i local.i\nmove:\n" + BodyAt("i", "bi");
    for (const char* axis : {"x", "y", "z"}) {
        const std::string p = std::string("p") + axis, v = std::string("v") + axis;
        // The position is advanced with the velocity just updated in this same step, not with the
        // one the step began with. The twin does the same, and the energy after many steps depends
        // on it.
        t += Field("bi", p) + "push.d 0.01\n" + Field("bi", v) + "mul.v.d\nadd.v.v\n" + SetField("bi", p);
    }
    // The script returns 0 so that the call leaves one value; its caller drops that with popz. The
    // label names can be used again in other codes, since each code is assembled as a text of its
    // own.
    return t + "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt move\n"
               "pushi 0\nconv.i.v\nret.v\n";
}
// Three parts follow each other: make the five instances, run the steps, add up the energy. In the
// last part body i is destroyed as soon as its pairs are done. Later rounds look only at bodies
// with a higher index, so no destroyed body is read, and none is left at the end. The energy times
// 10^9 is floored, which for a negative number means downward: -169089263.
inline std::string BodyMain() {
    std::string t;
    const std::vector<Body> bodies = StartingBodies();
    for (size_t k = 0; k < bodies.size(); ++k) {
        // This list has to follow kBodyFields item by item, since the loop below pairs value f
        // with field name f.
        const double values[] = {bodies[k].px, bodies[k].py, bodies[k].pz, bodies[k].vx, bodies[k].vy, bodies[k].vz, bodies[k].m};
        t += CreateNode("bi");
        for (int f = 0; f < 7; ++f) t += "push.d " + Exact(values[f]) + "\nconv.d.v\n" + SetField("bi", kBodyFields[f]);
        // The index is an integer constant, so it needs no conversion before the store, unlike an
        // index read from a local. The id is pushed first and the index on top, as each array
        // store here expects.
        t += "push.l local.bi\npushi " + std::to_string(k) + "\npop.v.v global.bodies[]\n";
    }
    // The loop tests after each round, so it runs kBodySteps times as long as that number is at
    // least 1. The value that advance returns is dropped each time; left there, 20,000 of them
    // would pile up on the stack.
    t += "pushi 0\npop.v.i local.s\nsteps:\ncall.i advance 0\npopz.v\npush.l local.s\npushi 1\nadd.i.v\npop.v.v local.s\n"
         "push.l local.s\npush.i " + std::to_string(kBodySteps) + "\nset.i.v lt\nbt steps\n";
    // The energy: kinetic of each body, less the potential of each pair.
    t += "push.d 0\npop.v.d local.e\npushi 0\npop.v.i local.i\nenergy:\n" + BodyAt("i", "bi") + "push.l local.e\npush.d 0.5\n" +
         Field("bi", "m") + "mul.v.d\n" + Field("bi", "vx") + Field("bi", "vx") + "mul.v.v\n" + Field("bi", "vy") +
         Field("bi", "vy") + "mul.v.v\nadd.v.v\n" + Field("bi", "vz") + Field("bi", "vz") + "mul.v.v\nadd.v.v\nmul.v.v\nadd.v.v\n"
         "pop.v.v local.e\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.j\npairs:\npush.l local.j\npushi 5\nset.i.v lt\n"
         "bf pairs_done\n" + BodyAt("j", "bj") + BodyDistance() + "push.l local.e\n" + Field("bi", "m") + Field("bj", "m") +
         "mul.v.v\npush.l local.d2\ncall.i sqrt 1\ndiv.v.v\nsub.v.v\npop.v.v local.e\n"
         "push.l local.j\npushi 1\nadd.i.v\npop.v.v local.j\nb pairs\npairs_done:\n" + DestroyNode("bi") +
         "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt energy\n"
         "push.l local.e\npush.d 1000000000\nmul.d.v\ncall.i floor 1\nret.v\n";
    return t;
}
// The starting table is written from the same StartingBodies through Exact, so the twin can't get
// a different state. The table counts from 1, hence loops of 1 to 5 against 0 to 4 in the
// bytecode. The sizes of both steps loops come from kBodySteps.
inline std::string BodyLua() {
    std::string t = "local bodies = {\n";
    for (const Body& b : StartingBodies()) {
        t += "  {px = " + Exact(b.px) + ", py = " + Exact(b.py) + ", pz = " + Exact(b.pz) + ", vx = " + Exact(b.vx) +
             ", vy = " + Exact(b.vy) + ", vz = " + Exact(b.vz) + ", m = " + Exact(b.m) + "},\n";
    }
    // The first character closes the table opened above. The result is printed with %.0f so that
    // all nine digits and the sign appear as a plain whole number, which the reader of the output
    // compares exactly.
    return t + R"(}
local sqrt = math.sqrt
local function advance()
  for i = 1, 5 do
    local bi = bodies[i]
    for j = i + 1, 5 do
      local bj = bodies[j]
      local dx = bi.px - bj.px
      local dy = bi.py - bj.py
      local dz = bi.pz - bj.pz
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = 0.01 / (d2 * sqrt(d2))
      bi.vx = bi.vx - dx * bj.m * mag
      bj.vx = bj.vx + dx * bi.m * mag
      bi.vy = bi.vy - dy * bj.m * mag
      bj.vy = bj.vy + dy * bi.m * mag
      bi.vz = bi.vz - dz * bj.m * mag
      bj.vz = bj.vz + dz * bi.m * mag
    end
  end
  for i = 1, 5 do
    local bi = bodies[i]
    bi.px = bi.px + 0.01 * bi.vx
    bi.py = bi.py + 0.01 * bi.vy
    bi.pz = bi.pz + 0.01 * bi.vz
  end
  return 0
end
local t0 = os.clock()
for s = 1, )" + std::to_string(kBodySteps) + R"( do advance() end
local e = 0.0
for i = 1, 5 do
  local bi = bodies[i]
  e = e + 0.5 * bi.m * (bi.vx * bi.vx + bi.vy * bi.vy + bi.vz * bi.vz)
  for j = i + 1, 5 do
    local bj = bodies[j]
    local dx = bi.px - bj.px
    local dy = bi.py - bj.py
    local dz = bi.pz - bj.pz
    local d2 = dx * dx + dy * dy + dz * dz
    e = e - bi.m * bj.m / sqrt(d2)
  end
end
io.write(os.clock() - t0, " ", string.format("%.0f", math.floor(e * 1e9)), "\n")
)";
}

// ---- N-body again, as an instance's code keeps it: each quantity an array field of self, indexed by body --
// self.<field>[local index], pushed, and the value on the stack stored there.
inline std::string SelfElement(const std::string& field, const std::string& index) {
    // Reads one element of an array that belongs to the instance whose code is running. Unlike
    // Field it takes no id, so it's right only where self is the instance that holds the arrays:
    // inside the with block of ArrayMain and in the script called from there.
    return "push.l local." + index + "\nconv.v.i\npush.v self." + field + "[]\n";
}
// The value has to be on the stack already; the index goes on top of it and the store takes both.
inline std::string SetSelfElement(const std::string& field, const std::string& index) {
    return "push.l local." + index + "\nconv.v.i\npop.v.v self." + field + "[]\n";
}
// dx, dy, dz and d2 between bodies i and j.
inline std::string ArrayDistance() {
    // Here i and j are indices used directly, where BodyDistance goes through ids in bi and bj.
    // The results land in the same locals dx, dy, dz and d2, so the code after it has the same
    // shape in both versions.
    std::string t;
    for (const char* axis : {"x", "y", "z"}) {
        const std::string p = std::string("p") + axis;
        t += SelfElement(p, "i") + SelfElement(p, "j") + "sub.v.v\npop.v.v local.d" + axis + "\n";
    }
    return t + "push.l local.dx\npush.l local.dx\nmul.v.v\npush.l local.dy\npush.l local.dy\nmul.v.v\nadd.v.v\n"
               "push.l local.dz\npush.l local.dz\nmul.v.v\nadd.v.v\npop.v.v local.d2\n";
}
// The same arithmetic in the same order as BodyAdvance, with each field of a body reached by index
// instead of through its id. That's why both programs must end with the same checksum, -169089263:
// a difference between them would point to how arrays or fields are handled, not to the numbers.
inline std::string ArrayAdvance() {
    std::string t = "pushi 0\npop.v.i local.i\nouter:\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.j\ninner:\n"
                    "push.l local.j\npushi 5\nset.i.v lt\nbf inner_done\n" + ArrayDistance() +
                    "push.d 0.01\npush.l local.d2\npush.l local.d2\ncall.i sqrt 1\nmul.v.v\ndiv.v.d\npop.v.v local.mag\n";
    for (const char* axis : {"x", "y", "z"}) {
        const std::string v = std::string("v") + axis, d = std::string("local.d") + axis;
        // Body i takes the mass at index j and body j, below, the mass at index i. The old
        // velocity is pushed before the product, so the subtraction has its operands in the right
        // order.
        t += SelfElement(v, "i") + "push.l " + d + "\n" + SelfElement("m", "j") + "mul.v.v\npush.l local.mag\nmul.v.v\nsub.v.v\n" +
             SetSelfElement(v, "i");
        t += SelfElement(v, "j") + "push.l " + d + "\n" + SelfElement("m", "i") + "mul.v.v\npush.l local.mag\nmul.v.v\nadd.v.v\n" +
             SetSelfElement(v, "j");
    }
    // No lookup follows the move label, since the elements are reached by local i itself, which is
    // set back to 0 for this second pass.
    t += "push.l local.j\npushi 1\nadd.i.v\npop.v.v local.j\nb inner\ninner_done:\n"
         "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt outer\n"
         "pushi 0\npop.v.i local.i\nmove:\n";
    for (const char* axis : {"x", "y", "z"}) {
        const std::string p = std::string("p") + axis, v = std::string("v") + axis;
        t += SelfElement(p, "i") + "push.d 0.01\n" + SelfElement(v, "i") + "mul.v.d\nadd.v.v\n" + SetSelfElement(p, "i");
    }
    return t + "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt move\n"
               "pushi 0\nconv.i.v\nret.v\n";
}
// The work runs in a with over one instance made for it, whose code it then is.
inline std::string ArrayMain() {
    // The id is converted to an int and pushenv makes that instance self. The labels work as a
    // pair: pushenv names the end of the block and popenv names its start, to which it returns for
    // a further instance. There's only one here, so the block runs once.
    std::string t = CreateNode("o") + "push.l local.o\nconv.v.i\npushenv worked\nwork:\n";
    const std::vector<Body> bodies = StartingBodies();
    for (size_t k = 0; k < bodies.size(); ++k) {
        const double values[] = {bodies[k].px, bodies[k].py, bodies[k].pz, bodies[k].vx, bodies[k].vy, bodies[k].vz, bodies[k].m};
        for (int f = 0; f < 7; ++f) {
            // Seven arrays of five elements are made, one array per quantity, rather than one
            // instance per body. The value is converted and pushed first, then the body's number
            // as the index.
            t += "push.d " + Exact(values[f]) + "\nconv.d.v\npushi " + std::to_string(k) + "\npop.v.v self." + kBodyFields[f] + "[]\n";
        }
    }
    t += "pushi 0\npop.v.i local.s\nsteps:\ncall.i advance 0\npopz.v\npush.l local.s\npushi 1\nadd.i.v\npop.v.v local.s\n"
         "push.l local.s\npush.i " + std::to_string(kBodySteps) + "\nset.i.v lt\nbt steps\n";
    // The energy is stored in local.r within the block and pushed again only after popenv and the
    // destroy. The locals belong to the whole code, so they outlive the block, while the arrays of
    // self go with the instance. That's why the sum has to be finished before the block ends.
    t += "push.d 0\npop.v.d local.e\npushi 0\npop.v.i local.i\nenergy:\npush.l local.e\npush.d 0.5\n" + SelfElement("m", "i") +
         "mul.v.d\n" + SelfElement("vx", "i") + SelfElement("vx", "i") + "mul.v.v\n" + SelfElement("vy", "i") + SelfElement("vy", "i") +
         "mul.v.v\nadd.v.v\n" + SelfElement("vz", "i") + SelfElement("vz", "i") + "mul.v.v\nadd.v.v\nmul.v.v\nadd.v.v\n"
         "pop.v.v local.e\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.j\npairs:\npush.l local.j\npushi 5\nset.i.v lt\n"
         "bf pairs_done\n" + ArrayDistance() + "push.l local.e\n" + SelfElement("m", "i") + SelfElement("m", "j") +
         "mul.v.v\npush.l local.d2\ncall.i sqrt 1\ndiv.v.v\nsub.v.v\npop.v.v local.e\n"
         "push.l local.j\npushi 1\nadd.i.v\npop.v.v local.j\nb pairs\npairs_done:\n"
         "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npushi 5\nset.i.v lt\nbt energy\n"
         "push.l local.e\npush.d 1000000000\nmul.d.v\ncall.i floor 1\npop.v.v local.r\nworked:\npopenv work\n" +
         DestroyNode("o") + "push.l local.r\nret.v\n";
    return t;
}
inline std::string ArrayLua() {
    // Lua's counterpart of the fields of self is seven local tables that advance reaches as
    // upvalues. They're declared ahead of the function, or its body would refer to globals of
    // those names instead.
    std::string t = "local px, py, pz, vx, vy, vz, m = {}, {}, {}, {}, {}, {}, {}\n";
    int k = 1;
    for (const Body& b : StartingBodies()) {
        // The counter goes up once per body and its text is used in both lines, so all seven
        // values of one body land at the same index. It starts at 1 to suit the loops of 1 to 5.
        const std::string i = std::to_string(k++);
        t += "px[" + i + "], py[" + i + "], pz[" + i + "] = " + Exact(b.px) + ", " + Exact(b.py) + ", " + Exact(b.pz) + "\n";
        t += "vx[" + i + "], vy[" + i + "], vz[" + i + "], m[" + i + "] = " + Exact(b.vx) + ", " + Exact(b.vy) + ", " + Exact(b.vz) +
             ", " + Exact(b.m) + "\n";
    }
    // The text keeps the expressions of BodyLua with px[i] in place of bi.px, so the grouping and
    // rounding are the same and both give one checksum.
    return t + R"(local sqrt = math.sqrt
local function advance()
  for i = 1, 5 do
    for j = i + 1, 5 do
      local dx = px[i] - px[j]
      local dy = py[i] - py[j]
      local dz = pz[i] - pz[j]
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = 0.01 / (d2 * sqrt(d2))
      vx[i] = vx[i] - dx * m[j] * mag
      vx[j] = vx[j] + dx * m[i] * mag
      vy[i] = vy[i] - dy * m[j] * mag
      vy[j] = vy[j] + dy * m[i] * mag
      vz[i] = vz[i] - dz * m[j] * mag
      vz[j] = vz[j] + dz * m[i] * mag
    end
  end
  for i = 1, 5 do
    px[i] = px[i] + 0.01 * vx[i]
    py[i] = py[i] + 0.01 * vy[i]
    pz[i] = pz[i] + 0.01 * vz[i]
  end
  return 0
end
local t0 = os.clock()
for s = 1, )" + std::to_string(kBodySteps) + R"( do advance() end
local e = 0
for i = 1, 5 do
  e = e + 0.5 * m[i] * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i])
  for j = i + 1, 5 do
    local dx = px[i] - px[j]
    local dy = py[i] - py[j]
    local dz = pz[i] - pz[j]
    local d2 = dx * dx + dy * dy + dz * dz
    e = e - m[i] * m[j] / sqrt(d2)
  end
end
io.write(os.clock() - t0, " ", string.format("%.0f", math.floor(e * 1e9)), "\n")
)";
}

// ---- A task scheduler: eight instances as control blocks, each run through script_execute ----------
// A block holds its task script (fn), its state (acc) and the rounds it sleeps (wait).
constexpr int kSchedulerRounds = 100000;
// fn is k mod 3 and is used as a script number: 0, 1 and 2 must be task_count, task_hash and
// task_sleep. That holds because BuildGame numbers the scripts by their place after the main code,
// so the order of the codes in All() can't be changed alone. script_execute gets its arguments
// last first as well: the round, the block, then the script number.
inline std::string SchedulerMain() {
    // Of the eight blocks three count, three hash and two sleep. A sleeper runs in round 0, then
    // waits two rounds, so it runs only in rounds divisible by 3 and goes to sleep each time:
    // 33,334 runs. The returns add up to 300000 + 600000 + 2 * 33334 * 3 = 1100004. The acc fields
    // add up to 300000 + 3 * 6878 + 2 * 66668 = 453970. The checksum 1100004 * 10^7 + 453970 is
    // 11000040453970.
    return "pushi 0\npop.v.i local.k\nmake:\n" + CreateNode("t") + "push.l local.k\npushi 3\nmod.i.v\n" + SetField("t", "fn") +
           "pushi 0\nconv.i.v\n" + SetField("t", "acc") + "pushi 0\nconv.i.v\n" + SetField("t", "wait") +
           "push.l local.t\npush.l local.k\nconv.v.i\npop.v.v local.q[]\n"
           "push.l local.k\npushi 1\nadd.i.v\npop.v.v local.k\npush.l local.k\npushi 8\nset.i.v lt\nbt make\n"
           "pushi 0\npop.v.i local.total\npushi 0\npop.v.i local.round\nrounds:\npushi 0\npop.v.i local.k\neach:\n"
           "push.l local.k\nconv.v.i\npush.v local.q[]\npop.v.v local.t\n" + Field("t", "wait") +
           "pushi 0\nset.i.v gt\nbf run\n" + Field("t", "wait") + "pushi 1\nsub.i.v\n" + SetField("t", "wait") +
           "b next\nrun:\npush.l local.total\npush.l local.round\npush.l local.t\n" + Field("t", "fn") +
           "call.i script_execute 3\nadd.v.v\npop.v.v local.total\nnext:\n"
           "push.l local.k\npushi 1\nadd.i.v\npop.v.v local.k\npush.l local.k\npushi 8\nset.i.v lt\nbt each\n"
           "push.l local.round\npushi 1\nadd.i.v\npop.v.v local.round\npush.l local.round\npush.i " +
           std::to_string(kSchedulerRounds) + "\nset.i.v lt\nbt rounds\n"
           "pushi 0\npop.v.i local.sum\npushi 0\npop.v.i local.k\ngather:\npush.l local.k\nconv.v.i\npush.v local.q[]\n"
           "pop.v.v local.t\npush.l local.sum\n" + Field("t", "acc") + "add.v.v\npop.v.v local.sum\n" + DestroyNode("t") +
           "push.l local.k\npushi 1\nadd.i.v\npop.v.v local.k\npush.l local.k\npushi 8\nset.i.v lt\nbt gather\n"
           "push.l local.total\npush.i 10000000\nmul.i.v\npush.l local.sum\nadd.v.v\nret.v\n";
}
// task_count(t, round): one more.
inline const char* const kTaskCount = R"(
    push.b builtin.%argument0
    conv.v.i
    push.v stack.acc
    pushi 1
    add.i.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.acc
    pushi 1
    conv.i.v
    ret.v
)";
// task_hash(t, round): the round hashed in.
inline const char* const kTaskHash = R"(
    push.b builtin.%argument0
    conv.v.i
    push.v stack.acc
    pushi 31
    mul.i.v
    push.b builtin.%argument1
    add.v.v
    push.i 10007
    mod.i.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.acc
    pushi 2
    conv.i.v
    ret.v
)";
// task_sleep(t, round): adds round mod 5, and sleeps two rounds every third round.
inline const char* const kTaskSleep = R"(
    push.b builtin.%argument0
    conv.v.i
    push.v stack.acc
    push.b builtin.%argument1
    pushi 5
    mod.i.v
    add.v.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.acc
    push.b builtin.%argument1
    pushi 3
    mod.i.v
    pushi 0
    set.i.v eq
    bf awake
    pushi 2
    conv.i.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.wait
awake:
    pushi 3
    conv.i.v
    ret.v
)";
inline std::string SchedulerLua() {
    // In the tasks table the entry with [0] is given by key and the other two take 1 and 2 by
    // position, so k % 3 picks the same task as the script number does. The loop's upper bound is
    // included in Lua, hence kSchedulerRounds - 1.
    return R"(
local function task_count(t, r) t.acc = t.acc + 1 return 1 end
local function task_hash(t, r) t.acc = (t.acc * 31 + r) % 10007 return 2 end
local function task_sleep(t, r)
  t.acc = t.acc + r % 5
  if r % 3 == 0 then t.wait = 2 end
  return 3
end
local tasks = {[0] = task_count, task_hash, task_sleep}
local t0 = os.clock()
local q = {}
for k = 0, 7 do q[k] = {fn = tasks[k % 3], acc = 0, wait = 0} end
local total = 0
for round = 0, )" + std::to_string(kSchedulerRounds - 1) + R"( do
  for k = 0, 7 do
    local t = q[k]
    if t.wait > 0 then t.wait = t.wait - 1 else total = total + t.fn(t, round) end
  end
end
local sum = 0
for k = 0, 7 do sum = sum + q[k].acc end
io.write(os.clock() - t0, " ", total * 10000000 + sum, "\n")
)";
}

// ---- Micro-programs, as the in-process interpreter bench has them ------------------------------------
inline const char* const kSum = R"(
    push.d 0
    pop.v.d local.s
    pushi 1
    pop.v.i local.i
top:
    push.l local.s
    push.l local.i
    add.v.v
    pop.v.v local.s
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 100000000
    set.i.v le
    bt top
    push.l local.s
    ret.v
)";
inline const char* const kSumLua = R"(
local t = os.clock()
local s = 0.0
for i = 1, 100000000 do s = s + i end
io.write(os.clock() - t, " ", string.format("%.0f", s), "\n")
)";
// Arguments go last first, so the list id is pushed after the value or the index. Each add returns
// a value that popz drops. The elements are their own positions, so the sum is 999999 * 1000000 /
// 2 = 499999500000. The list is destroyed before the return, so repeated runs don't gather lists.
inline const char* const kListMain = R"(
    call.i ds_list_create 0
    pop.v.v local.d
    pushi 0
    pop.v.i local.i
fill:
    push.l local.i
    push.l local.d
    call.i ds_list_add 2
    popz.v
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt fill
    push.d 0
    pop.v.d local.s
    pushi 0
    pop.v.i local.i
read:
    push.l local.s
    push.l local.i
    push.l local.d
    call.i ds_list_find_value 2
    add.v.v
    pop.v.v local.s
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 1000000
    set.i.v lt
    bt read
    push.l local.d
    call.i ds_list_destroy 1
    popz.v
    push.l local.s
    ret.v
)";
// Appending at #t + 1 fills the table from 1, so position i of the bytecode's list is t[i + 1]
// here.
inline const char* const kListLua = R"(
local t0 = os.clock()
local t = {}
for i = 0, 999999 do t[#t + 1] = i end
local s = 0.0
for i = 0, 999999 do s = s + t[i + 1] end
io.write(os.clock() - t0, " ", string.format("%.0f", s), "\n")
)";
// Only the last return value is kept, in local.y, so the result is the last argument, 999999. The
// return value is stored in each round, which also keeps the stack level.
inline const char* const kLocalsMain = R"(
    pushi 0
    pop.v.i local.x
top:
    push.l local.x
    call.i many 1
    pop.v.v local.y
    push.l local.x
    pushi 1
    add.i.v
    pop.v.v local.x
    push.l local.x
    push.i 1000000
    set.i.v lt
    bt top
    push.l local.y
    ret.v
)";
// Sixteen locals are written and only q is read. BuildGame numbers locals over the whole game: x
// and y of the main code take 0 and 1, and these take 2 to 17. This code is therefore given 18
// slots though it names 16, and each call has to provide them.
inline const char* const kLocalsScript = R"(
    push.v arg.0
    pop.v.v local.a
    push.v arg.0
    pop.v.v local.b
    push.v arg.0
    pop.v.v local.c
    push.v arg.0
    pop.v.v local.d
    push.v arg.0
    pop.v.v local.e
    push.v arg.0
    pop.v.v local.f
    push.v arg.0
    pop.v.v local.g
    push.v arg.0
    pop.v.v local.h
    push.v arg.0
    pop.v.v local.j
    push.v arg.0
    pop.v.v local.k
    push.v arg.0
    pop.v.v local.l
    push.v arg.0
    pop.v.v local.m
    push.v arg.0
    pop.v.v local.n
    push.v arg.0
    pop.v.v local.o
    push.v arg.0
    pop.v.v local.p
    push.v arg.0
    pop.v.v local.q
    push.l local.q
    ret.v
)";
// The sixteen locals carry the same names as in the script, without an i in both. r is declared
// outside the loop so that the last result can be printed.
inline const char* const kLocalsLua = R"(
local function many(x)
  local a = x local b = x local c = x local d = x local e = x local f = x local g = x local h = x
  local j = x local k = x local l = x local m = x local n = x local o = x local p = x local q = x
  return q
end
local t0 = os.clock()
local r
for i = 0, 999999 do r = many(i) end
io.write(os.clock() - t0, " ", r, "\n")
)";

// ---- Programs whose cost is the library's: a save tree, a path search and a text builder -------------

// A save tree of 20,000 records, each a map with a nested map, marked into a list that goes into the
// root map, encoded as JSON and read back through the nesting.
inline const char* const kSaveTree = R"(
    call.i ds_map_create 0
    pop.v.v local.root
    pushi 1
    conv.i.v
    push.s "version"
    conv.s.v
    push.l local.root
    call.i ds_map_add 3
    popz.v
    call.i ds_list_create 0
    pop.v.v local.items
    pushi 0
    pop.v.i local.i
fill:
    call.i ds_map_create 0
    pop.v.v local.rec
    push.l local.i
    push.s "id"
    conv.s.v
    push.l local.rec
    call.i ds_map_add 3
    popz.v
    push.s "unit"
    push.l local.i
    call.i string 1
    add.v.s
    push.s "name"
    conv.s.v
    push.l local.rec
    call.i ds_map_add 3
    popz.v
    push.l local.i
    push.i 100
    mod.i.v
    push.s "hp"
    conv.s.v
    push.l local.rec
    call.i ds_map_add 3
    popz.v
    call.i ds_map_create 0
    pop.v.v local.pos
    push.l local.i
    push.i 320
    mod.i.v
    push.s "x"
    conv.s.v
    push.l local.pos
    call.i ds_map_add 3
    popz.v
    push.l local.i
    push.i 320
    rem.i.v
    push.s "y"
    conv.s.v
    push.l local.pos
    call.i ds_map_add 3
    popz.v
    push.l local.pos
    push.s "pos"
    conv.s.v
    push.l local.rec
    call.i ds_map_add_map 3
    popz.v
    push.l local.rec
    push.l local.items
    call.i ds_list_add 2
    popz.v
    push.l local.i
    push.l local.items
    call.i ds_list_mark_as_map 2
    popz.v
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 20000
    set.i.v lt
    bt fill
    push.l local.items
    push.s "items"
    conv.s.v
    push.l local.root
    call.i ds_map_add_list 3
    popz.v
    push.l local.root
    call.i json_encode 1
    pop.v.v local.s
    push.d 0
    pop.v.d local.sum
    pushi 0
    pop.v.i local.i
read:
    push.l local.i
    push.l local.items
    call.i ds_list_find_value 2
    pop.v.v local.rec
    push.l local.sum
    push.s "pos"
    conv.s.v
    push.l local.rec
    call.i ds_map_find_value 2
    pop.v.v local.pos
    push.s "x"
    conv.s.v
    push.l local.pos
    call.i ds_map_find_value 2
    add.v.v
    push.s "hp"
    conv.s.v
    push.l local.rec
    call.i ds_map_find_value 2
    add.v.v
    pop.v.v local.sum
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.i 20000
    set.i.v lt
    bt read
    push.l local.root
    call.i ds_map_destroy 1
    popz.v
    push.l local.sum
    ret.v
)";
// A table counts as a list when it has an element 1, otherwise as a map, which is enough since the
// only list here is items. Strings aren't escaped, as none of them holds a quote or a control
// character. The order in which pairs goes through a map isn't fixed, but the text doesn't enter
// the checksum. That is the sum of x, 3177200, and of hp, 200 * 4950 = 990000: 4167200.
inline const char* const kSaveTreeLua = R"(
local t0 = os.clock()
local function encode(v, out)
  local t = type(v)
  if t == "number" then
    out[#out + 1] = string.format("%.14g", v)
  elseif t == "string" then
    out[#out + 1] = '"' .. v .. '"'
  elseif #v > 0 then
    out[#out + 1] = "["
    for i = 1, #v do
      if i > 1 then out[#out + 1] = "," end
      encode(v[i], out)
    end
    out[#out + 1] = "]"
  else
    out[#out + 1] = "{"
    local first = true
    for k, x in pairs(v) do
      if not first then out[#out + 1] = "," end
      first = false
      out[#out + 1] = '"' .. k .. '":'
      encode(x, out)
    end
    out[#out + 1] = "}"
  end
end
local root = {version = 1}
local items = {}
for i = 0, 19999 do
  items[#items + 1] = {id = i, name = "unit" .. i, hp = i % 100, pos = {x = i % 320, y = i // 320}}
end
root.items = items
local out = {}
encode(root, out)
local s = table.concat(out)
local sum = 0
for i = 0, 19999 do
  local rec = items[i + 1]
  sum = sum + rec.pos.x + rec.hp
end
io.write(os.clock() - t0, " ", sum, "\n")
)";

// A* over a 100 x 100 grid with a wall lattice, corner to opposite corner twelve times: the open set
// a ds_priority with duplicates left in (a node closed once is skipped), many equal f values.
inline const char* const kPathSearch = R"(
    push.i 100
    pop.v.i local.W
    push.i 10000
    pop.v.i local.N
    pushi 1
    conv.i.v
    pushi 0
    pop.v.v local.dx[]
    pushi -1
    conv.i.v
    pushi 1
    pop.v.v local.dx[]
    pushi 0
    conv.i.v
    pushi 2
    pop.v.v local.dx[]
    pushi 0
    conv.i.v
    pushi 3
    pop.v.v local.dx[]
    pushi 0
    conv.i.v
    pushi 0
    pop.v.v local.dy[]
    pushi 0
    conv.i.v
    pushi 1
    pop.v.v local.dy[]
    pushi 1
    conv.i.v
    pushi 2
    pop.v.v local.dy[]
    pushi -1
    conv.i.v
    pushi 3
    pop.v.v local.dy[]
    pushi 0
    pop.v.i local.i
walls:
    push.l local.i
    push.l local.W
    mod.v.v
    pushi 7
    mul.i.v
    push.l local.i
    push.l local.W
    rem.v.v
    pushi 13
    mul.i.v
    add.v.v
    pushi 11
    mod.i.v
    pushi 5
    set.i.v eq
    conv.b.v
    push.l local.i
    conv.v.i
    pop.v.v local.wall[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.N
    set.v.v lt
    bt walls
    push.d 0
    pop.v.d local.total
    pushi 0
    pop.v.i local.k
search:
    push.l local.k
    pushi 4
    mod.i.v
    pop.v.v local.c
    pushi 0
    pop.v.i local.sx
    pushi 0
    pop.v.i local.sy
    push.l local.c
    pushi 1
    set.i.v eq
    bf corner2
    push.i 99
    pop.v.i local.sx
corner2:
    push.l local.c
    pushi 2
    set.i.v eq
    bf corner3
    push.i 99
    pop.v.i local.sy
corner3:
    push.l local.c
    pushi 3
    set.i.v eq
    bf cornered
    push.i 99
    pop.v.i local.sx
    push.i 99
    pop.v.i local.sy
cornered:
    push.i 99
    push.l local.sx
    sub.v.i
    pop.v.v local.gx
    push.i 99
    push.l local.sy
    sub.v.i
    pop.v.v local.gy
    pushi 0
    pop.v.i local.i
reset:
    pushi -1
    conv.i.v
    push.l local.i
    conv.v.i
    pop.v.v local.g[]
    pushi 0
    conv.i.v
    push.l local.i
    conv.v.i
    pop.v.v local.closed[]
    push.l local.i
    pushi 1
    add.i.v
    pop.v.v local.i
    push.l local.i
    push.l local.N
    set.v.v lt
    bt reset
    push.l local.sy
    push.l local.W
    mul.v.v
    push.l local.sx
    add.v.v
    pop.v.v local.start
    push.l local.gy
    push.l local.W
    mul.v.v
    push.l local.gx
    add.v.v
    pop.v.v local.goal
    pushi 0
    conv.i.v
    push.l local.start
    conv.v.i
    pop.v.v local.g[]
    call.i ds_priority_create 0
    pop.v.v local.q
    push.l local.sx
    push.l local.gx
    sub.v.v
    call.i abs 1
    push.l local.sy
    push.l local.gy
    sub.v.v
    call.i abs 1
    add.v.v
    push.l local.start
    push.l local.q
    call.i ds_priority_add 3
    popz.v
pop:
    push.l local.q
    call.i ds_priority_empty 1
    conv.v.b
    bt finish
    push.l local.q
    call.i ds_priority_delete_min 1
    pop.v.v local.cur
    push.l local.cur
    conv.v.i
    push.v local.closed[]
    conv.v.b
    bt pop
    pushi 1
    conv.i.v
    push.l local.cur
    conv.v.i
    pop.v.v local.closed[]
    push.l local.cur
    push.l local.goal
    set.v.v eq
    bt finish
    push.l local.cur
    push.l local.W
    mod.v.v
    pop.v.v local.cx
    push.l local.cur
    push.l local.W
    rem.v.v
    pop.v.v local.cy
    push.l local.cur
    conv.v.i
    push.v local.g[]
    pushi 1
    add.i.v
    pop.v.v local.gc
    pushi 0
    pop.v.i local.d
dir:
    push.l local.cx
    push.l local.d
    conv.v.i
    push.v local.dx[]
    add.v.v
    pop.v.v local.nx
    push.l local.cy
    push.l local.d
    conv.v.i
    push.v local.dy[]
    add.v.v
    pop.v.v local.ny
    push.l local.nx
    pushi 0
    set.i.v lt
    bt next
    push.l local.nx
    push.l local.W
    set.v.v ge
    bt next
    push.l local.ny
    pushi 0
    set.i.v lt
    bt next
    push.l local.ny
    push.l local.W
    set.v.v ge
    bt next
    push.l local.ny
    push.l local.W
    mul.v.v
    push.l local.nx
    add.v.v
    pop.v.v local.n
    push.l local.n
    conv.v.i
    push.v local.wall[]
    conv.v.b
    bt next
    push.l local.n
    conv.v.i
    push.v local.closed[]
    conv.v.b
    bt next
    push.l local.n
    conv.v.i
    push.v local.g[]
    pop.v.v local.gn
    push.l local.gn
    pushi 0
    set.i.v lt
    bt relax
    push.l local.gc
    push.l local.gn
    set.v.v lt
    bf next
relax:
    push.l local.gc
    push.l local.n
    conv.v.i
    pop.v.v local.g[]
    push.l local.gc
    push.l local.nx
    push.l local.gx
    sub.v.v
    call.i abs 1
    add.v.v
    push.l local.ny
    push.l local.gy
    sub.v.v
    call.i abs 1
    add.v.v
    push.l local.n
    push.l local.q
    call.i ds_priority_add 3
    popz.v
next:
    push.l local.d
    pushi 1
    add.i.v
    pop.v.v local.d
    push.l local.d
    pushi 4
    set.i.v lt
    bt dir
    b pop
finish:
    push.l local.total
    push.l local.goal
    conv.v.i
    push.v local.g[]
    add.v.v
    pop.v.v local.total
    push.l local.q
    call.i ds_priority_destroy 1
    popz.v
    push.l local.k
    pushi 1
    add.i.v
    pop.v.v local.k
    push.l local.k
    pushi 12
    set.i.v lt
    bt search
    push.l local.total
    ret.v
)";
// The heap may order equal f values differently from ds_priority, but the distance estimate is
// consistent, so the length found is the same. Each search gives 198 steps, 99 each way, and
// twelve give 2376. Setting size to 0 is enough to empty the heap, since nothing past size is
// read. The corners must be open: their wall sums are 0, 693, 1287 and 1980, all multiples of 11,
// so none leaves 5.
inline const char* const kPathSearchLua = R"(
local t0 = os.clock()
local W, N = 100, 10000
local dx, dy = {1, -1, 0, 0}, {0, 0, 1, -1}
local wall = {}
for i = 0, N - 1 do wall[i] = ((i % W) * 7 + (i // W) * 13) % 11 == 5 end
-- A binary heap of (f, node) pairs.
local hf, hn, size = {}, {}, 0
local function push(f, n)
  size = size + 1
  local i = size
  while i > 1 do
    local p = i // 2
    if hf[p] <= f then break end
    hf[i], hn[i] = hf[p], hn[p]
    i = p
  end
  hf[i], hn[i] = f, n
end
local function pop()
  local top = hn[1]
  local f, n = hf[size], hn[size]
  hf[size], hn[size] = nil, nil
  size = size - 1
  local i = 1
  while true do
    local c = 2 * i
    if c > size then break end
    if c + 1 <= size and hf[c + 1] < hf[c] then c = c + 1 end
    if hf[c] >= f then break end
    hf[i], hn[i] = hf[c], hn[c]
    i = c
  end
  if size > 0 then hf[i], hn[i] = f, n end
  return top
end
local total = 0
local g, closed = {}, {}
for k = 0, 11 do
  local c = k % 4
  local sx, sy = 0, 0
  if c == 1 then sx = 99 end
  if c == 2 then sy = 99 end
  if c == 3 then sx, sy = 99, 99 end
  local gx, gy = 99 - sx, 99 - sy
  for i = 0, N - 1 do g[i] = -1 closed[i] = false end
  local start, goal = sy * W + sx, gy * W + gx
  g[start] = 0
  size = 0
  push(math.abs(sx - gx) + math.abs(sy - gy), start)
  while size > 0 do
    local cur = pop()
    if not closed[cur] then
      closed[cur] = true
      if cur == goal then break end
      local cx, cy = cur % W, cur // W
      local gc = g[cur] + 1
      for d = 1, 4 do
        local nx, ny = cx + dx[d], cy + dy[d]
        if nx >= 0 and nx < W and ny >= 0 and ny < W then
          local n = ny * W + nx
          if not wall[n] and not closed[n] then
            local gn = g[n]
            if gn < 0 or gc < gn then
              g[n] = gc
              push(gc + math.abs(nx - gx) + math.abs(ny - gy), n)
            end
          end
        end
      end
    end
  end
  total = total + g[goal]
end
io.write(os.clock() - t0, " ", total, "\n")
)";

// A text of 5,000 templated lines, forty rounds: both placeholders replaced, separators counted, a
// line found, the whole upper-cased and searched.
inline const char* const kTextBuilder = R"(
    push.i 5000
    conv.i.v
    push.s "name=%N%; score=%S%; "
    conv.s.v
    call.i string_repeat 2
    pop.v.v local.t
    pushi 0
    pop.v.i local.c
    pushi 0
    pop.v.i local.p
    pushi 0
    pop.v.i local.h
    pushi 0
    pop.v.i local.r
round:
    push.s "player"
    conv.s.v
    push.s "%N%"
    conv.s.v
    push.l local.t
    call.i string_replace_all 3
    pop.v.v local.u
    push.l local.r
    call.i string 1
    push.s "%S%"
    conv.s.v
    push.l local.u
    call.i string_replace_all 3
    pop.v.v local.u
    push.l local.c
    push.l local.u
    push.s ";"
    conv.s.v
    call.i string_count 2
    add.v.v
    pop.v.v local.c
    push.l local.p
    push.l local.u
    push.s "score="
    push.l local.r
    call.i string 1
    add.v.s
    push.s "; name"
    add.s.v
    call.i string_pos 2
    add.v.v
    pop.v.v local.p
    push.l local.u
    call.i string_upper 1
    pop.v.v local.v
    push.l local.h
    push.l local.v
    call.i string_length 1
    add.v.v
    push.l local.v
    push.s "PLAYER"
    conv.s.v
    call.i string_pos 2
    add.v.v
    pop.v.v local.h
    push.l local.r
    pushi 1
    add.i.v
    pop.v.v local.r
    push.l local.r
    push.i 40
    set.i.v lt
    bt round
    push.l local.c
    push.i 1000000
    mul.i.v
    push.l local.p
    add.v.v
    push.l local.h
    add.v.v
    ret.v
)";
// In a Lua pattern %% is one percent sign, so the pattern matches the placeholder itself. gsub
// also returns the number of replacements, which serves as string_count: 10,000 semicolons a
// round, 400,000 in all. The first "score=" is at 14 and "PLAYER" at 6 each round, giving 560 and
// 240. A line has 22 characters up to round 9 and 23 after, so the lengths add up to 4550000 and
// the checksum is 400004550800.
inline const char* const kTextBuilderLua = R"(
local t0 = os.clock()
local t = string.rep("name=%N%; score=%S%; ", 5000)
local c, p, h = 0, 0, 0
for r = 0, 39 do
  local u = t:gsub("%%N%%", "player")
  u = u:gsub("%%S%%", tostring(r))
  local _, n = u:gsub(";", ";")
  c = c + n
  p = p + u:find("score=" .. r .. "; name", 1, true)
  local v = u:upper()
  h = h + #v + v:find("PLAYER", 1, true)
end
io.write(os.clock() - t0, " ", c * 1000000 + p + h, "\n")
)";

// ---- Particles: 300 frames of a burst of 200 made in one event, moved and destroyed in a with-statement ----
// Each particle lives 1..30 frames; all frames run in the one event, so the destroyed ones wait for a
// sweep that never comes while the program runs. The checksum: the sum of px + 7 py at each death,
// times 10000, plus the particles alive at the end.
inline std::string ParticlesMain() {
    // The first seed is (12345 * 75 + 74) mod 65537 = 8431, which gives vx = 0, vy = -1 and life =
    // 2. That particle moves in the frame that made it, dies in the next one at py = -2 and adds
    // -14. The pushenv on object 1 goes over all its instances, and popenv steps to the next. With
    // 200 made per frame and at most 30 frames of life, the count alive is under 10000, so it fits
    // below the total: 757050 * 10000 + 2896.
    return R"(
    pushi 12345
    pop.v.i local.seed
    push.d 0
    pop.v.d local.total
    pushi 0
    pop.v.i local.f
frame:
    pushi 0
    pop.v.i local.k
spawn:
)" + CreateNode("p") + R"(
    push.l local.seed
    pushi 75
    mul.i.v
    pushi 74
    add.i.v
    push.i 65537
    mod.i.v
    pop.v.v local.seed
    push.l local.seed
    pushi 7
    mod.i.v
    pushi 3
    sub.i.v
)" + SetField("p", "vx") + R"(
    push.l local.seed
    pushi 5
    mod.i.v
    pushi 2
    sub.i.v
)" + SetField("p", "vy") + R"(
    push.l local.seed
    pushi 30
    mod.i.v
    pushi 1
    add.i.v
)" + SetField("p", "life") + "pushi 0\nconv.i.v\n" + SetField("p", "px") + "pushi 0\nconv.i.v\n" + SetField("p", "py") + R"(
    push.l local.k
    pushi 1
    add.i.v
    pop.v.v local.k
    push.l local.k
    pushi 200
    set.i.v lt
    bt spawn
    pushi 1
    pushenv moved
move:
    push.v self.px
    push.v self.vx
    add.v.v
    pop.v.v self.px
    push.v self.py
    push.v self.vy
    add.v.v
    pop.v.v self.py
    push.v self.life
    pushi 1
    sub.i.v
    pop.v.v self.life
    push.v self.life
    pushi 0
    set.i.v le
    bf alive
    push.l local.total
    push.v self.px
    add.v.v
    push.v self.py
    pushi 7
    mul.i.v
    add.v.v
    pop.v.v local.total
    call.i instance_destroy 0
    popz.v
alive:
moved:
    popenv move
    push.l local.f
    pushi 1
    add.i.v
    pop.v.v local.f
    push.l local.f
    push.i 300
    set.i.v lt
    bt frame
    push.l local.total
    push.i 10000
    mul.i.v
    pushi 1
    conv.i.v
    call.i instance_number 1
    add.v.v
    ret.v
)";
}
// The living particles are moved down in the same table. m can't pass i, so an entry is
// overwritten only after it has been read. The entries from m + 1 to n are then set to nil, or the
// dead ones and second references to the living would stay in the table.
inline const char* const kParticlesLua = R"(local t0 = os.clock()
local seed, total = 12345, 0
local ps, n = {}, 0
for f = 1, 300 do
  for k = 1, 200 do
    seed = (seed * 75 + 74) % 65537
    n = n + 1
    ps[n] = {px = 0, py = 0, vx = seed % 7 - 3, vy = seed % 5 - 2, life = 1 + seed % 30}
  end
  local m = 0
  for i = 1, n do
    local p = ps[i]
    p.px = p.px + p.vx
    p.py = p.py + p.vy
    p.life = p.life - 1
    if p.life <= 0 then
      total = total + p.px + p.py * 7
    else
      m = m + 1
      ps[m] = p
    end
  end
  for i = m + 1, n do ps[i] = nil end
  n = m
end
io.write(os.clock() - t0, " ", string.format("%.0f", total * 10000 + n), "\n")
)";

// ---- The set ----------------------------------------------------------------------------------------
struct ProgramCode {
    // For the codes after the first this is also the script's name, so it must be the one that
    // call.i uses in the other texts.
    std::string name;
    std::string text;
};

// One program in both languages with its result. The aggregate rows in All() and LibraryPrograms()
// fill the members by position, so a new member belongs at the end with a default value, as the
// two flags have.
struct BenchProgram {
    std::string name;
    std::vector<ProgramCode> codes;  // codes[0] the program; codes[k] script k - 1, named after its code
    // This is a whole Lua program. It must write its seconds, a space and its checksum, in that
    // order, because the runner reads two numbers from its output.
    std::string lua;
    // It's compared for equality with both results, not within a tolerance. The checksums are
    // whole numbers below 2^53 for that reason, so a double holds them exactly.
    double expected;
    bool instances = false;   // makes instances: needs a live room
    bool interpreter = true;  // also run in process beside the whole-game run
};

// The set is built at the first call and then kept for the rest of the run. Callers may keep the
// address of an element: program_bench.cpp hands one to each benchmark it registers, and the
// vector is const, so the elements don't move.
inline const std::vector<BenchProgram>& All() {
    // Changing a size in a program, such as kBodySteps, kTreeDepth or kSchedulerRounds, makes its
    // expected number here out of date. Several rows share a number because they do the same work:
    // the three sieves, the two word counts and the two n-body programs. The rows with a true at
    // the end make instances; those ending in false, false aren't registered by program_bench.cpp.
    static const std::vector<BenchProgram> set = {
        {"TextScan", {{"main", kScan}}, kScanLua, 6638716300.0},
        {"WordCount", {{"main", kWords}}, kWordsLua, 500500000.0},
        {"WordCountMadeKeys", {{"main", kWordsMade}}, kWordsMadeLua, 500500000.0},
        {"FourArgumentCalls", {{"main", kCallsMain}, {"step", kCallsScript}}, kCallsLua, 256782.0},
        {"Sieve", {{"main", kSieve}}, kSieveLua, 78498.0},
        {"SieveTyped", {{"main", SieveTyped()}}, kSieveLua, 78498.0},
        {"SieveGlobal", {{"main", SieveGlobal()}}, kSieveLua, 78498.0},
        {"Quicksort", {{"main", kSortMain}, {"qs", kSortScript}}, kSortLua, 22466805796061.0},
        {"Mandelbrot", {{"main", kMandelbrot}}, kMandelbrotLua, 63528.0},
        {"SpectralNorm", {{"main", kSpectralMain}, {"A", kSpectralScript}}, kSpectralLua, 1274223601.0},
        {"FibArgumentVariable", {{"main", kFibMain}, {"fib", kFibScript}}, kFibLua, 832040.0},
        {"BinaryTrees", {{"main", TreesMain()}, {"make", kTreesMake}, {"check", kTreesCheck}}, TreesLua(), 488788.0},
        {"Fannkuch", {{"main", kFannkuch}}, kFannkuchLua, 862930.0},
        {"Life", {{"main", kLife}}, kLifeLua, 332048745.0},
        {"MethodCalls", {{"main", MethodMain()}, {"step", kMethodScript}}, kMethodLua, 2567821000000.0, true},
        {"NBody", {{"main", BodyMain()}, {"advance", BodyAdvance()}}, BodyLua(), -169089263.0, true},
        {"NBodyArrays", {{"main", ArrayMain()}, {"advance", ArrayAdvance()}}, ArrayLua(), -169089263.0, true},
        {"TaskScheduler",
         {{"main", SchedulerMain()}, {"task_count", kTaskCount}, {"task_hash", kTaskHash}, {"task_sleep", kTaskSleep}},
         SchedulerLua(), 11000040453970.0, true},
        {"Particles", {{"main", ParticlesMain()}}, kParticlesLua, 7570502896.0, true},
        {"SumLoop", {{"main", kSum}}, kSumLua, 5000000050000000.0, false, false},
        {"ListFillRead", {{"main", kListMain}}, kListLua, 499999500000.0, false, false},
        {"LocalsCalls", {{"main", kLocalsMain}, {"many", kLocalsScript}}, kLocalsLua, 999999.0, false, false},
    };
    return set;
}

// The programs whose cost is the library's, run and reported as a set of their own.
inline const std::vector<BenchProgram>& LibraryPrograms() {
    // These rows leave both flags at their defaults: the programs make maps, lists, queues and
    // strings but no instances, so they need no running room.
    static const std::vector<BenchProgram> set = {
        {"SaveTree", {{"main", kSaveTree}}, kSaveTreeLua, 4167200.0},
        {"PathSearch", {{"main", kPathSearch}}, kPathSearchLua, 2376.0},
        {"TextBuilder", {{"main", kTextBuilder}}, kTextBuilderLua, 400004550800.0},
    };
    return set;
}

// Object 0 runs the program from its Create event and shows the checksum; object 1 is a plain
// instance for the programs to make.
constexpr int32_t kRunnerObject = 0;
// These numbers are positions in the objects list that BuildGame fills. CreateNode and the
// particles program write this one as a literal 1, so the two have to change together.
constexpr int32_t kPlainObject = 1;
// The id of the placed instance. BuildGame also writes it as the header's last instance id,
// whether or not the instance is placed.
constexpr int32_t kRunnerInstanceId = 100001;

// The game of one program: its codes, then the Create event that calls it as the script
// "bench_main" and shows string_format(result, 0, 0). With `placed`, the room's one instance is
// object 0, as a whole-game run needs; without, the room is empty. Each code's local slots cover the
// locals it names, numbered over the whole game by first use as the container numbers them.
inline bool BuildGame(const BenchProgram& program, bool placed, FormWriter* game, std::string* why) {
    // One map serves all the codes, so a local name used in two of them gets one number. Making it
    // anew for each code would break the numbering over the whole game.
    std::map<std::string, int> localNumber;
    // A copy, because the Create code is added at its end while the program's own list is const
    // and shared between runs.
    std::vector<ProgramCode> codes = program.codes;
    // The two zeros are pushed first and the call's result on top of them, which makes the result
    // argument 0 of string_format. This code is last in the list, and the object's event and the
    // script loop below both rely on that place.
    codes.push_back({"gml_Object_bench_Create_0", R"(
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    call.i bench_main 0
    call.i string_format 3
    call.i show_debug_message 1
    popz.v
)"});
    for (const ProgramCode& c : codes) {
        FormCode code;
        code.name = c.name;
        // The codes share the game's string table, which the assembler gets along with the text.
        // On a failure the message is given the program's and the code's name, and false is
        // returned with the game only partly filled, so the caller must not use it.
        if (!Bytecode_Assemble(c.text, &code, &game->stringTable, why)) {
            *why = program.name + " " + c.name + ": " + *why;
            return false;
        }
        // With -1 as the start, a code that names no local ends with 0 slots.
        int highest = -1;
        for (const FormCodeRef& r : code.variables) {
            if (r.kind != FormVariableKind::Local) continue;
            // emplace keeps the number a name already has. A new name gets the count of names so
            // far, so numbers run 0, 1, 2 without gaps: after o, i and h, a new s gets 3.
            const int number = localNumber.emplace(r.name, int(localNumber.size())).first->second;
            highest = std::max(highest, number);
        }
        // The slots must reach the highest number used, not just the count of names, since numbers
        // go on from one code to the next. A code whose only local has number 5 needs 6 slots.
        code.localCount = uint16_t(highest + 1);
        game->codes.push_back(code);
    }
    // Code 0 and the Create code at the end are left out, so code k becomes script k - 1. The task
    // scheduler stores such script numbers in its blocks and depends on this.
    for (size_t k = 1; k + 1 < codes.size(); ++k) game->scripts.push_back(FormScript{codes[k].name, uint32_t(k)});
    // The main code is added as the last script. At the front it would shift the others by one,
    // and the scheduler's 0, 1 and 2 would then name other scripts.
    game->scripts.push_back(FormScript{"bench_main", 0});
    FormObject runner;
    runner.name = "bench";
    // Event type 0 with subtype 0 is the Create event. It points to the last code, the one added
    // above, so the program starts as soon as an instance of this object is made.
    runner.events = {{0, 0, uint32_t(codes.size() - 1)}};
    FormObject plain;
    plain.name = "node";
    // The order fixes the object numbers and has to agree with kRunnerObject and kPlainObject.
    game->objects = {runner, plain};
    FormRoom room;
    room.name = "rm_bench";
    // Without the placed instance no Create event runs the program by itself. The in-process
    // benchmark builds the game this way and executes code 0 directly, so the program runs only
    // when it's being timed.
    if (placed) {
        room.instances = {FormRoomInstance{}};
        room.instances[0].id = kRunnerInstanceId;
        room.instances[0].object = kRunnerObject;
    }
    // The game has one room, number 0, and the room order names it as the first to start.
    game->rooms = {room};
    game->header.roomOrder = {0};
    game->header.lastInstanceId = kRunnerInstanceId;
    return true;
}

}  // namespace program_set

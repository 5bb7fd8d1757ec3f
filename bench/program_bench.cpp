// bench/program_bench.cpp: whole programs in bytecode beside their Lua 5.4 twins: text scanning, a word count in a map, calls that take four arguments, a sieve, a recursive quicksort, mandelbrot, spectral norm, fib through argument0.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/program_run.h"
#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "runner/game_loader.h"
#include "runner/variable_catalogue.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"
#include "vm/vm_interpreter.h"

namespace {

// Each program is written the way a compiler emits it: arguments converted to values before a
// call, a loop's test re-evaluated each round. Both sides compute the same checksum; both are timed
// in process CPU seconds around the work (Lua by os.clock()), so start-up is not counted and other
// work on a shared machine counts less than in wall time.

// ---- Text: every character hashed through ord(string_char_at(t, i)), then split at spaces ----------
const char* kScan = R"(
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
const char* kScanLua = R"(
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
const char* kWords = R"(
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
    call.i ds_map_create 0
    pop.v.v local.m
    pushi 0
    pop.v.i local.i
count:
    push.l local.i
    pushi 7
    mul.i.v
    push.i 1000
    mod.i.v
    conv.v.i
    push.v local.a[]
    pop.v.v local.w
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
    push.l local.k
    conv.v.i
    push.v local.a[]
    push.l local.m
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
const char* kWordsLua = R"(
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

// ---- 10^6 calls of a script of four arguments: h = (h * 31 + i) mod 1000003 -------------------------
const char* kCallsMain = R"(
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
const char* kCallsScript = R"(
    push.v arg.0
    push.v arg.2
    mul.v.v
    push.v arg.1
    add.v.v
    push.v arg.3
    mod.v.v
    ret.v
)";
const char* kCallsLua = R"(
local function step(a, b, c, d) return (a * c + b) % d end
local t0 = os.clock()
local h = 0
for i = 0, 999999 do h = step(h, i, 31, 1000003) end
io.write(os.clock() - t0, " ", h, "\n")
)";

// ---- The primes up to 10^6 by a sieve in a local array -----------------------------------------------
const char* kSieve = R"(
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
const char* kSieveLua = R"(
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

// ---- 300,000 pseudo-random numbers in a global array sorted by a recursive script --------------------
const char* kSortMain = R"(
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
const char* kSortScript = R"(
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
const char* kSortLua = R"(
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
const char* kMandelbrot = R"(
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
const char* kMandelbrotLua = R"(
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
const char* kSpectralMain = R"(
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
const char* kSpectralScript = R"(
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
const char* kSpectralLua = R"(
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
const char* kFibMain = R"(
    pushi 30
    conv.i.v
    call.i fib 1
    ret.v
)";
const char* kFibScript = R"(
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
const char* kFibLua = R"(
local function fib(n) if n < 3 then return 1 end return fib(n - 1) + fib(n - 2) end
local t = os.clock()
local r = fib(30)
io.write(os.clock() - t, " ", r, "\n")
)";

std::vector<uint8_t> gameBytes;

// Loads a game of the program (code 0, `locals` slots) and, when given, the script `scriptName`
// (code 1, `scriptLocals` slots). The game numbers locals across its codes by first use, so a
// script's slots cover the ids of its own locals, which may follow the program's.
bool LoadGame(const char* program, const char* script, const char* scriptName, uint16_t locals, uint16_t scriptLocals) {
    FormWriter game;
    for (const char* text : {program, script}) {
        if (!text) continue;
        FormCode code;
        code.name = text == script ? scriptName : "main";
        code.localCount = text == script ? scriptLocals : locals;
        std::string why;
        if (!Bytecode_Assemble(text, &code, &game.stringTable, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return false;
        }
        game.codes.push_back(code);
    }
    if (script) game.scripts.push_back(FormScript{scriptName, 1});
    Script_ClearTable();
    gameBytes = game.Build();
    RunnerHeadless = true;
    CompiledCodeMode = false;
    VM_InstallHooks();
    BuiltinVariable_RegisterAll();
    LoadGameHeader(gameBytes.data(), uint32_t(gameBytes.size()));
    return ProcessChunks(gameBytes.data(), uint32_t(gameBytes.size())) && Script_Prepare();
}

void RunProgram(benchmark::State& state, const char* program, const char* script, const char* scriptName, uint16_t locals,
                uint16_t scriptLocals, double expected) {
    if (!LoadGame(program, script, scriptName, locals, scriptLocals)) {
        state.SkipWithError("the game did not load");
        return;
    }
    ProgramRun_CodeZero(state, expected);
}

void RunLua(benchmark::State& state, const char* program, double expected) { ProgramRun_Lua(state, program, expected); }

#define PROGRAM_PAIR(name, program, script, scriptName, locals, scriptLocals, lua, expected)                           \
    void BM_VM##name(benchmark::State& state) {                                                                     \
        RunProgram(state, program, script, scriptName, locals, scriptLocals, expected);                              \
    }                                                                                                                \
    BENCHMARK(BM_VM##name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);                          \
    void BM_Lua##name(benchmark::State& state) { RunLua(state, lua, expected); }                                      \
    BENCHMARK(BM_Lua##name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

PROGRAM_PAIR(TextScan, kScan, nullptr, "none", 8, 0, kScanLua, 6638716300.0)
PROGRAM_PAIR(WordCount, kWords, nullptr, "none", 8, 0, kWordsLua, 500500000.0)
// h and i are the program's; the script has none.
PROGRAM_PAIR(FourArgumentCalls, kCallsMain, kCallsScript, "step", 2, 0, kCallsLua, 256782.0)
PROGRAM_PAIR(Sieve, kSieve, nullptr, "none", 8, 0, kSieveLua, 78498.0)
// n x i s, then the script's i (shared) j p t.
PROGRAM_PAIR(Quicksort, kSortMain, kSortScript, "qs", 4, 7, kSortLua, 22466805796061.0)
PROGRAM_PAIR(Mandelbrot, kMandelbrot, nullptr, "none", 12, 0, kMandelbrotLua, 63528.0)
// Ten of the program's, then the script's q.
PROGRAM_PAIR(SpectralNorm, kSpectralMain, kSpectralScript, "A", 10, 11, kSpectralLua, 1274223601.0)
PROGRAM_PAIR(FibArgumentVariable, kFibMain, kFibScript, "fib", 0, 0, kFibLua, 832040.0)

}  // namespace

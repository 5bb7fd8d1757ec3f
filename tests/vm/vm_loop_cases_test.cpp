// tests/vm/vm_loop_cases_test.cpp: the plain loop's in-place and fused cases give what the handlers alone give, and the debugger still meets every instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "core/profiler.h"
#include "core/shell_hooks.h"
#include "core/vm_buffer.h"
#include "library/ds/ds_tables.h"
#include "runner/profiler_report.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_listing.h"

namespace {

// Locals a and b get these before each program runs.
struct Operand {
    const char* what;
    const char* setA;  // code that sets local.a ("" leaves it unset)
};

const std::vector<Operand> kOperands = {
    {"a real", "push.d 2.5\npop.v.d local.%s\n"},
    {"an int", "pushi -3\npop.v.i local.%s\n"},
    {"an index past the first row", "push.i 32001\nconv.i.v\npop.v.v local.%s\n"},
    {"a bool", "pushi 1\npushi 1\nset.i.i eq\npop.v.b local.%s\n"},
    {"a text", "push.s \"7\"\npop.v.s local.%s\n"},
    {"an array", "pushi 1\npushi 0\npop.v.i local.%s[]\n"},
    {"an int64", "pushi 5\nconv.i.v\ncall.i int64 1\npop.v.v local.%s\n"},
    {"a pointer", "pushi 5\nconv.i.v\ncall.i ptr 1\npop.v.v local.%s\n"},
    {"a real past the int range", "push.d 3000000000.5\npop.v.d local.%s\n"},
    {"unset", ""},
    {"zero", "pushi 0\npop.v.i local.%s\n"},
};

// Each body reads a and b through a case the loop runs in place when both are numbers.
const std::vector<std::pair<const char*, const char*>> kBodies = {
    {"local = local + local", "push.l local.a\npush.l local.b\nadd.v.v\npop.v.v local.c\n"},
    {"conditions joined", "push.l local.a\npushi 0\nset.i.v gt\npush.l local.b\npushi 1\nset.i.v lt\nor.b.b\n"
                          "push.l local.a\npush.l local.b\nset.v.v ne\nand.b.b\npush.l local.b\npushi 0\nset.i.v eq\nxor.b.b\n"
                          "pop.v.b local.c\n"},
    {"conditions joined, then a branch", "push.l local.a\npushi 0\nset.i.v ne\npush.l local.b\npush.d 1.5\nset.d.v le\nand.b.b\n"
                                         "push.l local.b\npush.l local.a\nset.v.v eq\nxor.b.b\nbf no\npushi 1\npop.v.i local.c\nb end\n"
                                         "no:\npushi 0\npop.v.i local.c\nend:\n"},
    {"local = local - constant", "push.l local.a\npushi 4\nsub.i.v\npop.v.v local.c\n"},
    {"local = local * real", "push.v local.a\npush.d 1.5\nmul.d.v\npop.v.v local.c\n"},
    {"local = local * local", "push.l local.a\npush.v local.b\nmul.v.v\npop.v.v local.c\n"},
    {"compare and branch", "push.l local.a\npush.l local.b\nset.v.v lt\nbt yes\npush.s \"no\"\npop.v.s local.c\nb end\n"
                           "yes:\npush.s \"yes\"\npop.v.s local.c\nend:\n"},
    {"compare with a constant", "push.l local.a\npush.i 2\nset.i.v ge\nbf no\npushi 1\npop.v.i local.c\nb end\nno:\n"
                                "pushi 0\npop.v.i local.c\nend:\n"},
    {"elements at an index from a value", "push.l local.b\npush.l local.b\nconv.v.i\npop.v.v local.a[]\npush.l local.b\nconv.v.i\n"
                                          "push.v local.a[]\npop.v.v local.c\n"},
    {"elements overwritten and appended", "push.l local.b\npushi 0\npop.v.v local.a[]\npush.l local.b\npushi 1\npop.v.v local.a[]\n"
                                          "pushi 1\npush.v local.a[]\npushi 0\npush.v local.a[]\nadd.v.v\npop.v.v local.c\n"},
    {"an element shared by a copy", "push.v local.a\npop.v.v local.d\npush.l local.b\npushi 0\npop.v.v local.d[]\npushi 0\n"
                                    "push.v local.a[]\npushi 0\npush.v local.d[]\nadd.v.v\npop.v.v local.c\n"},
    // d's first element takes a's value, which a then lets go: an array there is owned by no value. Read
    // out into e, it stays so, and a store through e leaves d's element as it was.
    {"an element no value owns, read out and written through",
     "push.l local.a\npushi 0\npop.v.v local.d[]\npushi 0\npop.v.i local.a\npushi 0\npush.v local.d[]\npop.v.v local.e\n"
     "push.l local.b\npushi 0\npop.v.v local.e[]\npushi 0\npush.v local.d[]\npop.v.v local.f\npushi 0\npush.v local.f[]\n"
     "pushi 0\npush.v local.e[]\nadd.v.v\npop.v.v local.c\n"},
    {"values moved between locals", "push.l local.a\npop.v.v local.c\npush.l local.b\npop.v.v local.c\npush.l local.a\n"
                                    "pop.v.v local.d\npush.l local.d\npop.v.v local.c\npush.l local.b\npop.v.v local.d\n"},
    {"elements read into locals", "push.l local.a\npushi 0\npop.v.v local.d[]\npushi 0\npush.v local.d[]\npop.v.v local.c\n"
                                  "pushi 0\npush.v local.d[]\npop.v.v local.c\n"},
    {"global elements", "push.l local.a\npushi 0\npop.v.v global.g[]\npush.l local.b\npushi 1\npop.v.v global.g[]\n"
                        "pushi 1\npush.v global.g[]\npush.l local.b\nconv.v.i\npush.v global.g[]\nadd.v.v\npop.v.v local.c\n"},
    {"division and a real made a value", "push.l local.a\npush.l local.b\ndiv.v.v\npush.d 0.5\nconv.d.v\nadd.v.v\n"
                                         "push.v local.a\npush.d 4\ndiv.d.v\nmul.v.v\npop.v.v local.c\n"},
    {"a value as a bool", "push.l local.a\nconv.v.b\nbf no\npushi 1\npop.v.i local.c\nb end\nno:\npushi 0\npop.v.i local.c\nend:\n"},
    {"a sum as a bool, branch if true", "push.l local.a\npush.l local.b\nadd.v.v\nconv.v.b\nbt yes\npushi 0\npop.v.i local.c\nb end\n"
                                        "yes:\npushi 1\npop.v.i local.c\nend:\n"},
    {"mod and div", "push.l local.a\npush.l local.b\nmod.v.v\npush.v local.a\npush.d 2.5\nrem.d.v\nadd.v.v\npop.v.v local.c\n"},
    {"and, or, xor of locals and a constant", "push.l local.a\npush.l local.b\nor.v.v\npush.l local.a\nxor.v.v\npushi 6\nand.i.v\n"
                                             "push.l local.b\nand.v.v\npop.v.v local.c\n"},
    {"xor and or with constants", "push.l local.a\npushi -2\nxor.i.v\npush.l local.b\npushi 9\nor.i.v\nand.v.v\npop.v.v local.c\n"},
    {"one at a time", "push.l local.a\npushi 2\nadd.i.v\npush.l local.b\nset.v.v eq\nconv.b.v\npop.v.v local.c\n"},
    // Local d holds 5 and 6; b indexes it.
    {"local = local + element", "pushi 5\npushi 0\npop.v.i local.d[]\npushi 6\npushi 1\npop.v.i local.d[]\npush.l local.a\n"
                                "push.l local.b\nconv.v.i\npush.v local.d[]\nsub.v.v\npop.v.v local.c\n"},
    {"element pushed into an expression", "pushi 5\npushi 0\npop.v.i local.d[]\npushi 6\npushi 1\npop.v.i local.d[]\npush.l local.a\n"
                                          "push.l local.b\nconv.v.i\n"
                                          "push.v local.d[]\nmul.v.v\npushi 1\nadd.i.v\npop.v.v local.c\n"},
    {"local op local pushed", "push.l local.a\npush.l local.b\nmul.v.v\npush.l local.b\nadd.v.v\npop.v.v local.c\n"},
    {"local op constant pushed", "push.l local.a\npush.d 0.5\nsub.d.v\npush.l local.b\nset.v.v gt\nconv.b.v\npop.v.v local.c\n"},
    {"local stored as an element", "push.l local.a\npush.l local.b\nconv.v.i\npop.v.v local.d[]\npush.l local.b\nconv.v.i\n"
                                   "push.v local.d[]\npop.v.v local.c\n"},
    {"step then compare with a local", "push.l local.a\npushi 1\nadd.i.v\npop.v.v local.c\npush.l local.c\npush.l local.b\n"
                                       "set.v.v le\nbt yes\npush.s \"no\"\npop.v.s local.c\nyes:\n"},
    {"step then compare with a constant", "push.l local.a\npushi 3\nsub.i.v\npop.v.v local.c\npush.l local.c\npush.i -6\n"
                                          "set.i.v ne\nbf same\npush.l local.c\npushi 2\nmul.i.v\npop.v.v local.c\nsame:\n"},
    {"step then compare another local", "push.l local.a\npushi 1\nadd.i.v\npop.v.v local.c\npush.l local.b\npush.i 2\n"
                                        "set.i.v lt\nbt yes\npush.s \"no\"\npop.v.s local.c\nyes:\n"},
    {"typed pairs one at a time", "push.l local.a\ndup.v 0\npopz.v\npush.d 1.5\nadd.d.v\npush.d 2\npush.l local.b\nmul.v.d\n"
                                  "sub.v.v\npush.i 4\npush.d 0.5\nadd.d.i\nconv.d.v\nadd.v.v\npop.v.v local.c\n"},
    // Typed stores over what a and b hold: constants and computed items; c keeps a's old value.
    {"typed stores over the locals", "push.l local.a\npop.v.v local.c\npushi 7\npop.v.i local.a\npush.d 2.5\npop.v.d local.b\n"
                                     "push.l local.a\npush.l local.b\nadd.v.v\ncall.i show_debug_message 1\npopz.v\n"},
    {"typed stores of computed items", "push.l local.a\npop.v.v local.c\npush.l local.b\nconv.v.i\npop.v.i local.a\n"
                                       "push.l local.b\nconv.v.d\npop.v.d local.b\npush.l local.a\npush.l local.b\nadd.v.v\n"
                                       "call.i show_debug_message 1\npopz.v\npush.d -0.0\npop.v.d local.a\npush.l local.a\n"
                                       "call.i show_debug_message 1\npopz.v\n"},
    // Elements at a computed index (a value made an int just before the access), local and global:
    // b stored at a, read back at a and at 0.
    {"elements at a computed index", "push.l local.b\npush.l local.a\npushi 0\nadd.i.v\nconv.v.i\npop.v.v local.d[]\n"
                                     "push.l local.a\npushi 0\nadd.i.v\nconv.v.i\npush.v local.d[]\npushi 0\nconv.i.v\n"
                                     "conv.v.i\npush.v local.d[]\nadd.v.v\npop.v.v local.c\n"},
    {"global elements at a computed index", "push.l local.b\npush.l local.a\npushi 0\nadd.i.v\nconv.v.i\npop.v.v global.g[]\n"
                                            "push.l local.a\npushi 0\nadd.i.v\nconv.v.i\npush.v global.g[]\npushi 0\nconv.i.v\n"
                                            "conv.v.i\npush.v global.g[]\nadd.v.v\npop.v.v local.c\n"},
    // Elements at the index a local holds, local and global, with a computed value stored.
    {"elements at a local's index", "push.l local.b\npushi 1\nadd.i.v\npush.l local.a\nconv.v.i\npop.v.v local.d[]\n"
                                    "push.l local.a\nconv.v.i\npush.v local.d[]\npop.v.v local.c\n"},
    {"global elements at a local's index", "push.l local.b\npushi 1\nadd.i.v\npush.l local.a\nconv.v.i\npop.v.v global.g[]\n"
                                           "push.l local.a\nconv.v.i\npush.v global.g[]\npop.v.v local.c\n"},
    // Two neighbours on an array's second row (a past the first row among the operands): each read
    // in place must find its own.
    {"neighbours past the first row", "push.i 32000\npop.v.i local.e\npushi 1\nconv.i.v\npush.l local.e\nconv.v.i\n"
                                      "pop.v.v local.d[]\npush.l local.b\npush.l local.a\nconv.v.i\npop.v.v local.d[]\n"
                                      "push.l local.e\nconv.v.i\npush.v local.d[]\npush.l local.a\nconv.v.i\npush.v local.d[]\n"
                                      "add.v.v\npop.v.v local.c\n"},
    // An element moved to the element at another local's index, then into a local.
    {"an element moved between local indices", "push.l local.b\npushi 1\nadd.i.v\npush.l local.a\nconv.v.i\npop.v.v local.d[]\n"
                                               "push.l local.a\nconv.v.i\npush.v local.d[]\npush.l local.b\nconv.v.i\n"
                                               "pop.v.v local.d[]\npush.l local.b\nconv.v.i\npush.v local.d[]\npop.v.v local.c\n"},
    {"a global element moved between local indices", "push.l local.b\npushi 1\nadd.i.v\npush.l local.a\nconv.v.i\n"
                                                     "pop.v.v global.g[]\npush.l local.a\nconv.v.i\npush.v global.g[]\n"
                                                     "push.l local.b\nconv.v.i\npop.v.v global.g[]\npush.l local.b\nconv.v.i\n"
                                                     "push.v global.g[]\npop.v.v local.c\n"},
    // An int and a real constant stored at local indices, local and global, then read back: the first
    // store makes the array, the others store into it.
    {"constants stored at local indices", "pushi 7\nconv.i.v\npush.l local.a\nconv.v.i\npop.v.v local.d[]\npush.d 2.5\n"
                                          "conv.d.v\npush.l local.b\nconv.v.i\npop.v.v local.d[]\npushi 9\nconv.i.v\npush.l local.b\nconv.v.i\n"
                                          "pop.v.v local.d[]\npush.l local.a\nconv.v.i\n"
                                          "push.v local.d[]\npush.l local.b\nconv.v.i\npush.v local.d[]\nadd.v.v\npop.v.v local.c\n"},
    {"constants stored at local indices of a global", "pushi 7\nconv.i.v\npush.l local.a\nconv.v.i\npop.v.v global.g[]\n"
                                                      "push.d 2.5\nconv.d.v\npush.l local.b\nconv.v.i\npop.v.v global.g[]\npushi 9\nconv.i.v\n"
                                                      "push.l local.b\nconv.v.i\npop.v.v global.g[]\n"
                                                      "push.l local.a\nconv.v.i\npush.v global.g[]\npush.l local.b\nconv.v.i\n"
                                                      "push.v global.g[]\nadd.v.v\npop.v.v local.c\n"},
    // An element read over a local holding a text, then over the local that holds its array.
    {"an element read over a text and over its array", "push.s \"old\"\npop.v.s local.c\npush.l local.b\npush.l local.a\n"
                                                       "conv.v.i\npop.v.v local.d[]\npush.l local.a\nconv.v.i\n"
                                                       "push.v local.d[]\npop.v.v local.c\npush.v local.c\n"
                                                       "call.i show_debug_message 1\npopz.v\npush.l local.a\nconv.v.i\n"
                                                       "push.v local.d[]\npop.v.v local.d\npush.l local.d\npop.v.v local.c\n"},
    // The same at an index computed on the stack, in a local's and in a global array.
    {"an element at a computed index read over a text and over its array",
     "push.s \"old\"\npop.v.s local.c\npush.l local.a\npush.l local.b\npushi 0\nadd.i.v\nconv.v.i\npop.v.v local.d[]\n"
     "push.l local.b\npushi 0\nadd.i.v\nconv.v.i\npush.v local.d[]\npop.v.v local.c\npush.v local.c\n"
     "call.i show_debug_message 1\npopz.v\npush.l local.b\npushi 0\nadd.i.v\nconv.v.i\npush.v local.d[]\npop.v.v local.d\n"
     "push.l local.d\npop.v.v local.c\n"},
    {"a global element at a computed index read over a text",
     "push.s \"old\"\npop.v.s local.c\npush.l local.a\npush.l local.b\npushi 0\nadd.i.v\nconv.v.i\npop.v.v global.g[]\n"
     "push.l local.b\npushi 0\nadd.i.v\nconv.v.i\npush.v global.g[]\npop.v.v local.c\n"},
    {"two locals pushed", "push.l local.a\npush.l local.b\npopz.v\npop.v.v local.c\npush.l local.b\npush.l local.a\n"
                          "pop.v.v local.d\npop.v.v local.c\npush.l local.c\npush.l local.c\npopz.v\npop.v.v local.e\n"},
    // Divided by pushed constants: powers of two (an int and a real) and one that is not.
    {"values over constant divisors", "push.l local.a\npushi 2\ndiv.i.v\npush.l local.b\npush.d 0.125\ndiv.d.v\nadd.v.v\n"
                                      "push.l local.a\npushi -3\ndiv.i.v\nadd.v.v\npush.l local.b\npush.d -1024\ndiv.d.v\n"
                                      "add.v.v\npop.v.v local.c\n"},
    // The sum is shown before the zero divisors end the run.
    {"div and mod by typed ints, zero among them", "push.l local.a\npushi 2\nrem.i.v\npush.l local.b\npushi -3\nrem.i.v\n"
                                                  "add.v.v\ncall.i show_debug_message 1\npopz.v\npush.l local.a\npushi 0\n"
                                                  "rem.i.v\npush.l local.b\npushi 0\nmod.i.v\nadd.v.v\npop.v.v local.c\n"},
    {"local moved to a local", "push.l local.a\npop.v.v local.c\n"},
    // d keeps a's value after a is overwritten; e shares it and is written: d must not see the write.
    {"a value kept after its first holder lets go", "push.l local.a\npop.v.v local.d\npushi 0\npop.v.i local.a\npush.l local.d\n"
                                                  "pop.v.v local.e\npush.l local.b\npushi 0\npop.v.v local.e[]\npushi 0\n"
                                                  "push.v local.d[]\npushi 0\npush.v local.e[]\nadd.v.v\npop.v.v local.c\n"},
    // d, left the only holder of a's value, reads an element of it, which makes d its owner: then d
    // writes in place, and e, which shares it, sees the write.
    {"an element read by the only holder", "push.l local.a\npop.v.v local.d\npushi 0\npop.v.i local.a\npushi 0\n"
                                           "push.v local.d[]\npopz.v\npush.l local.d\npop.v.v local.e\npush.l local.b\npushi 0\n"
                                           "pop.v.v local.d[]\npushi 0\npush.v local.e[]\npop.v.v local.c\n"},
    // An element holding a's value is read into e, which is written: the element keeps its value.
    {"an element read out and written", "push.l local.a\npushi 0\npop.v.v local.d[]\npushi 0\npush.v local.d[]\npop.v.v local.e\n"
                                        "push.l local.b\npushi 0\npop.v.v local.e[]\npushi 0\npush.v local.d[]\npop.v.v local.c\n"},
    // d holds nothing and a each operand kind when their first element store makes (or meets) an array.
    {"an array made by its first element store", "push.l local.b\npushi 3\npop.v.v local.d[]\npush.l local.b\npushi 1\n"
                                                 "pop.v.v local.a[]\npushi 3\npush.v local.d[]\npushi 1\npush.v local.a[]\n"
                                                 "add.v.v\npop.v.v local.c\n"},
    {"local moved over a local", "push.v local.a\npop.v.v local.b\npush.l local.b\npop.v.v local.c\n"},
    {"a value discarded", "push.l local.a\npopz.v\npush.v local.b\npopz.v\npush.l local.b\npop.v.v local.c\n"},
    // Locals lent to built-ins' quick forms as their last arguments: one or two, after an argument
    // of the call's own, a pair whose second push is the only one lent, and a map's look-ups.
    {"two locals lent to a quick form", "push.l local.a\npush.l local.b\ncall.i string_pos 2\npush.l local.b\npush.l local.a\n"
                                        "call.i string_char_at 2\ncall.i string 1\nadd.v.v\npop.v.v local.c\n"},
    {"a local lent to a quick form", "push.l local.a\ncall.i is_array 1\npush.l local.b\ncall.i string_length 1\nadd.v.v\n"
                                     "push.l local.a\ncall.i floor 1\nadd.v.v\npop.v.v local.c\n"},
    // Pushed as push.v of local scope, as other compilers write it.
    {"a pair's second push lent", "push.v local.a\npush.v local.b\ncall.i abs 1\nadd.v.v\npop.v.v local.c\n"},
    {"locals lent after an argument of the call's own", "pushi 2\nconv.i.v\npush.l local.a\npush.l local.b\ncall.i string_copy 3\n"
                                                        "pop.v.v local.c\n"},
    {"a map's look-ups with lent keys", "call.i ds_map_create 0\npop.v.v local.m\npush.l local.b\npush.l local.a\npush.l local.m\n"
                                       "call.i ds_map_add 3\npopz.v\npush.l local.a\npush.l local.m\ncall.i ds_map_exists 2\n"
                                       "push.l local.a\npush.l local.m\ncall.i ds_map_find_value 2\npush.l local.a\n"
                                       "push.l local.m\ncall.i ds_map_replace 3\nadd.v.v\ncall.i string 1\npush.l local.a\npush.l local.m\n"
                                       "call.i ds_map_find_value 2\ncall.i string 1\nadd.v.v\npop.v.v local.c\n"
                                       "push.l local.m\ncall.i ds_map_destroy 1\npopz.v\n"},
    // A text made for the call goes under the lent locals: its quick form turns the replace away.
    {"a map's replace by a made text", "call.i ds_map_create 0\npop.v.v local.m\npush.l local.b\npush.l local.a\npush.l local.m\n"
                                      "call.i ds_map_add 3\npopz.v\npush.l local.b\ncall.i string 1\npush.l local.a\npush.l local.m\n"
                                      "call.i ds_map_replace 3\npush.l local.a\npush.l local.m\ncall.i ds_map_find_value 2\n"
                                      "call.i string 1\nadd.v.v\npop.v.v local.c\npush.l local.m\ncall.i ds_map_destroy 1\npopz.v\n"},
    {"math of lent locals", "push.l local.b\npush.l local.a\npush.l local.b\npush.l local.a\ncall.i point_distance 4\n"
                            "push.l local.a\npush.l local.b\ncall.i power 2\nadd.v.v\npushi 1\nconv.i.v\npush.l local.a\n"
                            "push.l local.b\ncall.i clamp 3\nadd.v.v\npush.l local.b\npush.l local.a\ncall.i lengthdir_x 2\n"
                            "add.v.v\npop.v.v local.c\n"},
    // A built-in of any count whose quick form takes two.
    {"min and max of lent locals", "push.l local.b\npush.l local.a\ncall.i max 2\npush.l local.a\npush.l local.b\n"
                                   "call.i min 2\nadd.v.v\npushi 1\nconv.i.v\npush.l local.a\npush.l local.b\ncall.i max3 3\n"
                                   "add.v.v\npush.l local.a\npush.l local.b\npush.l local.a\ncall.i min 3\nadd.v.v\n"
                                   "pop.v.v local.c\n"},
    // d has two rows, the second longer.
    {"array sizes of lent locals", "push.l local.a\npushi 3\npop.v.v local.d[]\npush.l local.b\npush.i 32005\npop.v.v local.d[]\n"
                                   "push.l local.d\ncall.i array_length_1d 1\npush.l local.d\ncall.i array_height_2d 1\nadd.v.v\n"
                                   "pushi 1\nconv.i.v\npush.l local.d\ncall.i array_length_2d 2\nadd.v.v\npush.l local.a\n"
                                   "call.i array_length_1d 1\nadd.v.v\npush.l local.b\ncall.i array_height_2d 1\nadd.v.v\n"
                                   "push.l local.b\npush.l local.d\ncall.i array_length_2d 2\nadd.v.v\npop.v.v local.c\n"},
    {"a list's look-ups with lent positions", "call.i ds_list_create 0\npop.v.v local.m\npush.l local.b\npush.l local.a\n"
                                             "push.l local.m\ncall.i ds_list_add 3\npopz.v\npush.l local.a\npush.l local.m\n"
                                             "call.i ds_list_find_value 2\ncall.i string 1\npushi 1\nconv.i.v\npush.l local.m\n"
                                             "call.i ds_list_find_value 2\ncall.i string 1\nadd.v.v\npush.l local.m\n"
                                             "call.i ds_list_size 1\ncall.i string 1\nadd.v.v\npop.v.v local.c\npush.l local.m\n"
                                             "call.i ds_list_destroy 1\npopz.v\n"},
    // Past the list's first room, so that its growth is the routine's.
    {"a list filled from lent locals", "call.i ds_list_create 0\npop.v.v local.m\npushi 0\npop.v.i local.e\nmore:\n"
                                       "push.l local.a\npush.l local.m\ncall.i ds_list_add 2\npopz.v\npush.l local.b\n"
                                       "push.l local.m\ncall.i ds_list_add 2\npopz.v\npush.l local.e\npushi 1\nadd.i.v\n"
                                       "pop.v.v local.e\npush.l local.e\npushi 20\nset.i.v lt\nbt more\npush.l local.m\n"
                                       "call.i ds_list_size 1\ncall.i string 1\npushi 39\nconv.i.v\npush.l local.m\n"
                                       "call.i ds_list_find_value 2\ncall.i string 1\nadd.v.v\npushi 0\nconv.i.v\n"
                                       "push.l local.m\ncall.i ds_list_find_value 2\ncall.i string 1\nadd.v.v\npop.v.v local.c\n"
                                       "push.l local.m\ncall.i ds_list_destroy 1\npopz.v\n"},
    {"a stack and a queue from lent locals", "call.i ds_stack_create 0\npop.v.v local.m\ncall.i ds_queue_create 0\n"
                                             "pop.v.v local.d\npushi 0\npop.v.i local.e\nmore:\npush.l local.a\npush.l local.m\n"
                                             "call.i ds_stack_push 2\npopz.v\npush.l local.b\npush.l local.d\n"
                                             "call.i ds_queue_enqueue 2\npopz.v\npush.l local.a\npush.l local.d\ncall.i ds_queue_enqueue 2\npopz.v\n"
                                             "push.l local.e\npushi 1\nadd.i.v\npop.v.v local.e\n"
                                             "push.l local.e\npushi 20\nset.i.v lt\nbt more\npush.l local.d\ncall.i ds_queue_head 1\n"
                                             "call.i string 1\npush.l local.d\ncall.i ds_queue_tail 1\ncall.i string 1\nadd.v.v\n"
                                             "push.l local.m\ncall.i ds_stack_pop 1\ncall.i string 1\nadd.v.v\npush.l local.d\n"
                                             "call.i ds_queue_dequeue 1\ncall.i string 1\nadd.v.v\npush.l local.m\ncall.i ds_stack_top 1\n"
                                             "call.i string 1\nadd.v.v\npush.l local.m\ncall.i ds_stack_size 1\ncall.i string 1\n"
                                             "add.v.v\npush.l local.d\ncall.i ds_queue_size 1\ncall.i string 1\nadd.v.v\n"
                                             "push.l local.m\ncall.i ds_stack_empty 1\ncall.i string 1\nadd.v.v\npush.l local.d\n"
                                             "call.i ds_queue_empty 1\ncall.i string 1\nadd.v.v\npop.v.v local.c\npush.l local.m\n"
                                             "call.i ds_stack_destroy 1\npopz.v\npush.l local.d\ncall.i ds_queue_destroy 1\npopz.v\n"},
    // Results the popz.v after the call drops: a real, undefined, a text or an array found.
    {"a map's results dropped", "call.i ds_map_create 0\npop.v.v local.m\npush.s \"k\"\npop.v.s local.e\npush.l local.b\n"
                                "push.l local.e\npush.l local.m\ncall.i ds_map_add 3\npopz.v\npush.l local.a\npush.l local.e\n"
                                "push.l local.m\ncall.i ds_map_replace 3\npopz.v\npush.l local.e\npush.l local.m\n"
                                "call.i ds_map_find_value 2\npopz.v\npush.l local.e\npush.l local.m\ncall.i ds_map_exists 2\npopz.v\n"
                                "push.l local.a\npush.l local.m\ncall.i ds_map_find_value 2\npopz.v\npush.l local.e\npush.l local.m\n"
                                "call.i ds_map_find_value 2\npop.v.v local.c\npush.l local.m\ncall.i ds_map_destroy 1\npopz.v\n"},
    {"typed compares one at a time", "push.l local.a\ndup.v 0\npopz.v\npush.d 1.5\nset.d.v ge\npush.d 2\npush.l local.b\n"
                                     "set.v.d lt\nconv.b.i\npop.v.i local.e\nconv.b.i\npush.l local.e\nconv.v.i\nadd.i.i\nconv.i.v\npop.v.v local.c\n"},
};

// Constants pushed typed and stored by a pop of their own type at local indices, in a local's and
// in a global array, each read back with its kind: a bool other than 0 or 1, an int, a wide int, a
// real.
std::vector<std::pair<std::string, std::string>> TypedConstantBodies() {
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const std::string array : {"local.d", "global.g"}) {
        const auto store = [&](const std::string& push, const char* type, const char* at) {
            return push + "\npush.l local." + at + "\nconv.v.i\npop.v." + type + " " + array + "[]\n";
        };
        const auto read = [&](const char* at) {
            const std::string element = std::string("push.l local.") + at + "\nconv.v.i\npush.v " + array + "[]\n";
            return element + "call.i typeof 1\n" + element + "call.i string 1\nadd.v.v\n";
        };
        bodies.push_back({"constants stored typed at local indices of " + array,
                          store("push.b 3", "b", "a") + read("a") + store("pushi 7", "i", "b") + read("b") + "add.v.v\n" +
                              store("push.d 2.5", "d", "a") + read("a") + "add.v.v\n" + store("push.i 100000", "i", "b") +
                              read("b") + "add.v.v\n" + store("push.b 0", "b", "a") + read("a") + "add.v.v\npop.v.v local.c\n"});
    }
    return bodies;
}

// A value on top and the operand pushed for each operator: a local, an int, a real, a zero real.
std::vector<std::pair<std::string, std::string>> TopBodies() {
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const char* op : {"add", "sub", "mul", "div", "mod", "rem"}) {
        const std::string o = op;
        bodies.push_back({o + " of a value on top and a pushed operand",
                          "pushi 0\nconv.i.v\npush.l local.a\nadd.v.v\npush.l local.b\n" + o + ".v.v\npushi 3\n" + o +
                              ".i.v\npush.d 2.5\n" + o + ".d.v\npush.d 0.25\nconv.d.v\n" + o + ".v.v\npush.d 0\n" + o +
                              ".d.v\npop.v.v local.c\n"});
        // The last operator's result popped into a local that holds b's value (c) or shares it (d):
        // a text there is released, an array leaves the store to the pop's own case.
        bodies.push_back({o + " of a value on top and a local, popped over b's value",
                          "push.l local.b\npop.v.v local.c\npushi 0\nconv.i.v\npush.l local.a\nadd.v.v\npush.l local.b\n" + o +
                              ".v.v\npop.v.v local.c\n"});
        bodies.push_back({o + " of a value on top and an int, popped over b's shared value",
                          "push.l local.b\npop.v.v local.d\npush.l local.a\npushi 0\nadd.i.v\npushi 3\n" + o +
                              ".i.v\npop.v.v local.d\npush.l local.d\npop.v.v local.c\n"});
        // Two values on the stack, the result popped over b's value in the same way: with b an
        // operand, and with a's numbers alone, so that a text of b's in c is released.
        if (o == "add" || o == "sub" || o == "mul") {
            bodies.push_back({o + " of two values on the stack, popped over b's value",
                              "push.l local.b\npop.v.v local.c\npushi 0\nconv.i.v\npush.l local.a\nadd.v.v\npush.l local.b\n"
                              "push.l local.a\nmul.v.v\n" + o + ".v.v\npop.v.v local.c\n"});
            bodies.push_back({o + " of two values of a's on the stack, popped over b's value",
                              "push.l local.b\npop.v.v local.c\npushi 0\nconv.i.v\npush.l local.a\nadd.v.v\npushi 1\n"
                              "conv.i.v\npush.l local.a\nmul.v.v\n" + o + ".v.v\npop.v.v local.c\n"});
        }
    }
    return bodies;
}

// Every comparison kind, fused with its branch and after a loop's step, and run alone.
std::vector<std::pair<std::string, std::string>> CompareBodies() {
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const char* kind : {"lt", "le", "eq", "ne", "ge", "gt"}) {
        const std::string set = std::string("set.v.v ") + kind;
        bodies.push_back({set + " with its branch", "push.l local.a\npush.l local.b\n" + set + "\nbf no\npushi 1\npop.v.i local.c\n"
                                                    "b end\nno:\npushi 0\npop.v.i local.c\nend:\n"});
        bodies.push_back({set + " after a step", "push.l local.a\npushi 1\nsub.i.v\npop.v.v local.c\npush.l local.c\npush.d 2.5\n"
                                                 "set.d.v " + std::string(kind) + "\nbt yes\npush.s \"no\"\npop.v.s local.c\nyes:\n"});
        bodies.push_back({set + " alone", "push.l local.a\npush.l local.b\n" + set + "\nconv.b.v\npop.v.v local.c\n"});
        // A value on top compared with a pushed operand, and two values on the stack compared.
        const std::string k = kind;
        const std::string top = "pushi 0\nconv.i.v\npush.l local.a\nadd.v.v\n";
        const std::string branch = "\nbt yes\npush.s \"no\"\npop.v.s local.c\nb end\nyes:\npush.s \"yes\"\npop.v.s local.c\nend:\n";
        // An element at a local's index (b stored there) compared with a local, an int and a real, and a
        // compared with it.
        if (k == "lt" || k == "ne") {
            for (const char* array : {"local.d", "global.g"}) {
                const std::string a = array;
                for (const char* right : {"push.l local.b\nset.v.v ", "pushi 2\nset.i.v ", "push.d 2.5\nset.d.v "}) {
                    bodies.push_back({set + " of an element of " + a + " and " + right,
                                      "push.l local.b\npush.l local.a\nconv.v.i\npop.v.v " + a + "[]\npush.l local.a\n"
                                      "conv.v.i\npush.v " + a + "[]\n" + right + k + branch});
                }
                // a compared with such an element.
                bodies.push_back({set + " of a local and an element of " + a,
                                  "push.l local.b\npush.l local.a\nconv.v.i\npop.v.v " + a + "[]\npush.l local.a\n"
                                  "push.l local.a\nconv.v.i\npush.v " + a + "[]\n" + set + branch});
            }
        }
        for (const char* right : {"push.l local.b\nset.v.v ", "pushi 2\nset.i.v ", "push.d 2.5\nset.d.v ", "push.d 0\nconv.d.v\npush.l local.b\nadd.v.v\nset.v.v ",
                                  "push.l local.b\nconv.v.i\nset.i.v ", "push.l local.b\nconv.v.d\nset.d.v "})
            bodies.push_back({set + " over a value on top: " + right, top + right + k + branch});
    }
    return bodies;
}

std::string Fill(const char* pattern, const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, name);
    return text;
}

class VMLoopCases : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VM_DebugHooks = VMDebugHooks{};
        VMGame::TearDown();
    }

    // What a run printed and the error it ended with, with the debug loop (handlers only) or the plain one.
    std::vector<std::string> Run(const std::vector<vm_test::Code>& codes, bool handlersOnly, bool scriptObjects = false) {
        game = FormWriter();
        if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
        Assemble(codes);
        EXPECT_TRUE(LoadGame());
        VM_DebugLoopOn = handlersOnly;
        std::vector<std::string> seen = RunProgram();
        VM_DebugLoopOn = false;
        seen.push_back("error: " + LastError());
        Error_ResetState();
        Script_ClearTable();
        // A run that ends in an error leaves its structures behind.
        Ds_FreeAll();
        return seen;
    }

    // Every body over every pair of operand kinds, with the locals in `slots` slots (0: in the map).
    void CheckBodiesOverOperandKinds(uint16_t slots) {
        std::vector<std::pair<std::string, std::string>> bodies(kBodies.begin(), kBodies.end());
        for (const auto& body : CompareBodies()) bodies.push_back(body);
        for (const auto& body : TopBodies()) bodies.push_back(body);
        for (const auto& body : TypedConstantBodies()) bodies.push_back(body);
        for (const auto& [bodyName, body] : bodies) {
            for (const Operand& a : kOperands) {
                for (const Operand& b : kOperands) {
                    // Two arrays order by their addresses, which differ between the two runs.
                    if (a.setA == kOperands[5].setA && b.setA == a.setA && bodyName.rfind("compare", 0) == 0) continue;
                    if (a.setA == kOperands[5].setA && b.setA == a.setA && bodyName.rfind("set.v.v", 0) == 0) continue;
                    SCOPED_TRACE(std::string(bodyName) + " with " + a.what + " and " + b.what + (slots ? " in slots" : " in the map"));
                    const std::string text = Fill(a.setA, "a") + Fill(b.setA, "b") + body +
                                             "push.v local.c\ncall.i show_debug_message 1\npopz.v\n";
                    const std::vector<vm_test::Code> codes = {{"main", text, 0, slots}};
                    EXPECT_EQ(Run(codes, false), Run(codes, true));
                }
            }
        }
    }
};

// Two tests, so that the suite can run them side by side.
TEST_F(VMLoopCases, InPlaceCasesMatchTheHandlersOverOperandKinds) { CheckBodiesOverOperandKinds(8); }
TEST_F(VMLoopCases, LocalsInTheMapMatchTheHandlersOverOperandKinds) { CheckBodiesOverOperandKinds(0); }

// With script objects on, the same fused runs over values and arguments give what the handlers give.
TEST_F(VMLoopCases, FusedRunsMatchTheHandlersWithScriptObjects) {
    BuiltinVariable_RegisterAll();
    // One comparison kind and the operand kinds that take or leave the fused runs keep the table short.
    std::vector<std::pair<std::string, std::string>> bodies = TopBodies();
    for (const auto& body : TypedConstantBodies()) bodies.push_back(body);
    // The element runs too, the compares among them by one kind.
    for (const auto& body : CompareBodies())
        if (body.first.rfind("set.v.v le", 0) == 0 || (body.first.rfind("set.v.v lt", 0) == 0 && body.first.find("element") != std::string::npos))
            bodies.push_back(body);
    for (const auto& body : kBodies) {
        const std::string name = body.first;
        if (name.rfind("local moved", 0) == 0 || name.rfind("values moved", 0) == 0 || name.find("as a bool") != std::string::npos ||
            name.find("element") != std::string::npos || name.rfind("constants stored", 0) == 0)
            bodies.push_back(body);
    }
    const std::vector<Operand> operands = {kOperands[0], kOperands[1], kOperands[3], kOperands[4], kOperands[9], kOperands[10]};
    for (const auto& [bodyName, body] : bodies) {
        for (const Operand& a : operands) {
            SCOPED_TRACE(bodyName + " with " + a.what);
            const std::string text = Fill(a.setA, "a") + "push.d 1.5\npop.v.d local.b\n" + body +
                                     "push.v local.c\ncall.i show_debug_message 1\npopz.v\n";
            const std::vector<vm_test::Code> codes = {{"main", text, 0, 8}};
            EXPECT_EQ(Run(codes, false, true), Run(codes, true, true));
        }
    }
    const char* script = "push.b builtin.%argument0\npop.v.v local.t\npush.l local.t\npush.b builtin.%argument0\nmul.v.v\n"
                         "push.v arg.0\nset.v.v gt\nbt more\npushi 1\nconv.i.v\nret.v\nmore:\npush.l local.t\nret.v\n";
    for (const Operand& a : kOperands) {
        SCOPED_TRACE(std::string("arguments with ") + a.what);
        const std::string main = Fill(a.setA, "a") + "push.v local.a\ncall.i f 1\ncall.i show_debug_message 1\npopz.v\n";
        // Twice: the first call prepares the script's block, the second enters it in place.
        const std::vector<vm_test::Code> codes = {{"main", main + main, 0, 8}, {"f", script, 1, 2}};
        EXPECT_EQ(Run(codes, false, true), Run(codes, true, true));
    }
}

// Arguments read in place (a script's compare on argument0) and a loop long enough to pump messages.
TEST_F(VMLoopCases, ArgumentsAndLongLoopsMatchTheHandlers) {
    const char* script = "push.v arg.0\npushi 3\nset.i.v lt\nbf more\npush.s \"small\"\nconv.s.v\nret.v\nmore:\npush.v arg.0\n"
                         "pushi 1\nsub.i.v\nret.v\n";
    // An argument moved into locals, one of them holding a text first.
    const char* moves = "push.s \"old\"\npop.v.s local.u\npush.v arg.0\npop.v.v local.t\npush.v arg.0\npop.v.v local.u\n"
                        "push.v arg.1\npop.v.v local.t\npush.l local.u\nret.v\n";
    // Each operator over a value on top and an argument, read as push.v arg.n and as compilers
    // write it, the built-in variable argumentN; a compare on one and a move of one into a local.
    BuiltinVariable_RegisterAll();
    const char* operators = "push.v arg.0\npush.v arg.1\nadd.v.v\npush.v arg.0\nmul.v.v\npush.b builtin.%argument1\nsub.v.v\n"
                            "push.v arg.1\ndiv.v.v\npush.b builtin.%argument0\nmod.v.v\npush.v arg.1\nrem.v.v\n"
                            "push.b builtin.%argument0\npop.v.v local.t\npush.l local.t\npush.b builtin.%argument1\n"
                            "set.v.v lt\nbt less\npushi 1\nconv.i.v\nadd.v.v\nless:\npushi 0\npop.v.i local.u\n"
                            "push.b builtin.%argument1\npush.l local.u\nconv.v.i\npop.v.v local.t[]\npush.l local.u\nconv.v.i\n"
                            "push.v local.t[]\npush.b builtin.%argument0\nset.v.v gt\nbf done\npushi 2\nconv.i.v\nadd.v.v\n"
                            "done:\nret.v\n";
    // A value on top and an argument, the result popped into a local holding a text and into
    // another, the callee's locals in slots, partly and in the map.
    const char* popped = "push.s \"old\"\npop.v.s local.t\npushi 2\nconv.i.v\npush.v arg.0\nmul.v.v\npop.v.v local.t\n"
                         "push.l local.t\npush.v arg.0\nsub.v.v\npop.v.v local.u\npush.l local.u\nret.v\n";
    // The argument's value written through a local of the callee: the caller's stays as it was.
    const char* writes = "push.b builtin.%argument0\npop.v.v local.t\npushi 9\nconv.i.v\npushi 0\npop.v.v local.t[]\n"
                         "push.v arg.0\nret.v\n";
    for (const Operand& a : kOperands) {
        SCOPED_TRACE(a.what);
        const std::string written = Fill(a.setA, "a") + "push.v local.a\ncall.i w 1\ncall.i show_debug_message 1\npopz.v\n"
                                    "push.v local.a\ncall.i show_debug_message 1\npopz.v\n";
        for (int n = 0; n < 2; ++n) {
            // Twice: the first call prepares the script's block, the second enters it in place.
            const std::vector<vm_test::Code> codes = {{"main", n ? written + written : written, 0, 8}, {"w", writes, 1, 2}};
            EXPECT_EQ(Run(codes, false), Run(codes, true));
        }
        // An array whose maker's local let go of it, stored into e and shared with f: e owns it
        // now, so a write through e is seen through f.
        const std::string made = Fill(a.setA, "a") + "call.i mk 0\npop.v.v local.e\npush.l local.e\npop.v.v local.f\n"
                                 "push.l local.a\npushi 0\npop.v.v local.e[]\npushi 0\npush.v local.f[]\n"
                                 "call.i show_debug_message 1\npopz.v\n";
        const char* mk = "pushi 1\nconv.i.v\npushi 0\npop.v.v local.n[]\npush.l local.n\nret.v\n";
        const std::vector<vm_test::Code> owned = {{"main", made + made, 0, 8}, {"mk", mk, 0, 2}};
        EXPECT_EQ(Run(owned, false), Run(owned, true));
        // The same array stored into an element of d, which owns it then; f shares it, d lets go,
        // f reads it and owns it, g shares it, and a write through f is seen through g.
        const std::string element = Fill(a.setA, "a") + "pushi 5\nconv.i.v\npushi 1\npop.v.v local.d[]\ncall.i mk 0\npushi 0\n"
                                    "pop.v.v local.d[]\npushi 0\npush.v local.d[]\npop.v.v local.f\npushi 3\nconv.i.v\npushi 0\n"
                                    "pop.v.v local.d[]\npushi 0\npush.v local.f[]\npopz.v\npush.l local.f\npop.v.v local.g\n"
                                    "push.l local.a\npushi 0\npop.v.v local.f[]\npushi 0\npush.v local.g[]\n"
                                    "call.i show_debug_message 1\npopz.v\n";
        const std::vector<vm_test::Code> held = {{"main", element + element, 0, 8}, {"mk", mk, 0, 2}};
        EXPECT_EQ(Run(held, false), Run(held, true));
        const std::string main = Fill(a.setA, "a") + "push.v local.a\ncall.i f 1\ncall.i show_debug_message 1\npopz.v\n";
        const std::vector<vm_test::Code> codes = {{"main", main, 0, 8}, {"f", script, 1}};
        EXPECT_EQ(Run(codes, false), Run(codes, true));
        // A compare on the argument left on the stack, joined with one against a local.
        const char* joined = "pushi 2\npop.v.i local.t\npush.v arg.0\npushi 3\nset.i.v lt\npush.v arg.0\npush.l local.t\nset.v.v ge\n"
                             "or.b.b\npop.v.b local.u\npush.l local.u\nret.v\n";
        const std::vector<vm_test::Code> compared = {{"main", main + main, 0, 8}, {"f", joined, 1, 2}};
        EXPECT_EQ(Run(compared, false), Run(compared, true));
        for (const char* b : {"push.d 2.5\nconv.d.v\n", "pushi 0\nconv.i.v\n", "push.l local.a\n"}) {
            const std::string pair = Fill(a.setA, "a") + b + "push.v local.a\ncall.i h 2\ncall.i show_debug_message 1\npopz.v\n";
            const std::vector<vm_test::Code> both = {{"main", pair, 0, 8}, {"h", operators, 1, 3}};
            EXPECT_EQ(Run(both, false), Run(both, true));
        }
        for (uint16_t slots : {uint16_t(0), uint16_t(4)}) {
            const std::string call = Fill(a.setA, "a") + "push.v local.a\ncall.i g 1\ncall.i show_debug_message 1\npopz.v\n";
            const std::vector<vm_test::Code> moved = {{"main", call, 0, 8}, {"g", moves, 1, slots}};
            EXPECT_EQ(Run(moved, false), Run(moved, true));
        }
        for (uint16_t slots : {uint16_t(0), uint16_t(1), uint16_t(4)}) {
            const std::string call = Fill(a.setA, "a") + "push.v local.a\ncall.i p 1\ncall.i show_debug_message 1\npopz.v\n";
            const std::vector<vm_test::Code> codes = {{"main", call + call, 0, 8}, {"p", popped, 1, slots}};
            EXPECT_EQ(Run(codes, false), Run(codes, true));
        }
    }
    // script_execute entered in place: indices of every kind, one naming no script, with two
    // arguments and with one.
    const char* callee = "push.v arg.0\npush.v arg.1\nadd.v.v\nret.v\n";
    for (const char* index : {"pushi 0\nconv.i.v\n", "push.d 1\nconv.d.v\n", "push.d 0.5\nconv.d.v\n", "push.d -0.0\nconv.d.v\n",
                              "pushi 7\nconv.i.v\n", "pushi -1\nconv.i.v\n", "push.s \"0\"\nconv.s.v\n", "pushi 1\npushi 1\nset.i.i eq\nconv.b.v\n",
                              "push.d 1e300\nconv.d.v\n"}) {
        const std::pair<const char*, const char*> kArguments[] = {{"push.d 2.5\nconv.d.v\npushi 4\nconv.i.v\n", "3"},
                                                                   {"pushi 4\nconv.i.v\n", "2"}};
        for (const auto& [arguments, count] : kArguments) {
            SCOPED_TRACE(std::string(index) + arguments);
            // Twice: the first call prepares the callee's block, the second enters it in place.
            const std::string once = std::string(arguments) + index + "call.i script_execute " + count +
                                     "\ncall.i show_debug_message 1\npopz.v\n";
            const std::string main = once + once;
            const std::vector<vm_test::Code> codes = {{"main", main, 0, 8}, {"f", callee, 1}, {"g", script, 1}};
            EXPECT_EQ(Run(codes, false), Run(codes, true));
        }
    }
    const char* loop = "pushi 0\npop.v.i local.i\ntop:\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\n"
                       "push.l local.i\npush.i 10000\nset.i.v lt\nbt top\npush.v local.i\ncall.i show_debug_message 1\npopz.v\n";
    const std::vector<vm_test::Code> codes = {{"main", loop, 0, 4}};
    const std::vector<std::string> plain = Run(codes, false);
    EXPECT_EQ(plain, Run(codes, true));
    EXPECT_EQ(plain.front(), "10000");
}

// While the profiler counts built-in calls, the loop's quick forms (of lent locals and of stacked
// arguments) step aside: every call is counted, and the result is the same.
TEST_F(VMLoopCases, BuiltInCallsAreCountedWhileTheProfilerRuns) {
    const std::string text = "pushi 3\npop.v.i local.a\npushi 4\npop.v.i local.b\npushi 0\npop.v.i local.e\nmore:\n"
                             "push.l local.a\npush.l local.b\ncall.i max 2\npushi 2\nconv.i.v\ncall.i sqr 1\nadd.v.v\n"
                             "pop.v.v local.c\npush.l local.e\npushi 1\nadd.i.v\npop.v.v local.e\npush.l local.e\npushi 5\n"
                             "set.i.v lt\nbt more\npush.v local.c\ncall.i show_debug_message 1\npopz.v\n";
    const std::vector<vm_test::Code> codes = {{"main", text, 0, 8}};
    const std::vector<std::string> plain = Run(codes, true);
    CProfiler::Setup(nullptr, 0, false);
    CProfiler::SetEnabled(true);
    // Calls are counted inside a frame, as the game loop marks it.
    Profiler_BeginFrame();
    ASSERT_TRUE(ProfilerEnabled);
    const std::vector<std::string> profiled = Run(codes, false);
    CProfiler::EndFrame();
    int maxId = -1, sqrId = -1;
    ASSERT_TRUE(Builtin_ResolveName("max", &maxId));
    ASSERT_TRUE(Builtin_ResolveName("sqr", &sqrId));
    int64_t maxCalls = 0, sqrCalls = 0;
    for (const ProfileNode& node : Profiler.nodes) {
        if (node.key == (uint32_t(kProfileBuiltin) << 28 | uint32_t(maxId))) maxCalls += node.calls;
        if (node.key == (uint32_t(kProfileBuiltin) << 28 | uint32_t(sqrId))) sqrCalls += node.calls;
    }
    Profiler_Shutdown();
    EXPECT_EQ(profiled, plain);
    EXPECT_EQ(maxCalls, 5);
    EXPECT_EQ(sqrCalls, 5);
}

// A script that declares no locals gets no locals object only when none of its instructions can
// reach one: locals named directly or by a scope on the stack still work.
TEST_F(VMLoopCases, ScriptsWithoutDeclaredLocalsKeepTheLocalsTheyUse) {
    const std::vector<std::pair<const char*, const char*>> scripts = {
        {"no locals", "push.v arg.0\npushi 1\nadd.i.v\nret.v\n"},
        {"a local by name", "push.v arg.0\npop.v.v local.t\npush.l local.t\npushi 1\nadd.i.v\nret.v\n"},
        {"a local through push.v", "push.v arg.0\npop.v.v local.t\npush.v local.t\npushi 1\nadd.i.v\nret.v\n"},
        {"a local by a scope on the stack", "push.v arg.0\npush.e -7\npop.v.v stack.t\npush.e -7\npush.v stack.t\n"
                                            "pushi 1\nadd.i.v\nret.v\n"},
    };
    for (const auto& [what, script] : scripts) {
        SCOPED_TRACE(what);
        const std::vector<vm_test::Code> codes = {
            {"main", "push.d 41\npop.v.d local.a\npush.v local.a\ncall.i f 1\ncall.i show_debug_message 1\npopz.v\n", 0, 4},
            {"f", script, 1}};
        const std::vector<std::string> plain = Run(codes, false);
        EXPECT_EQ(plain, (std::vector<std::string>{"42", "error: "}));
        EXPECT_EQ(plain, Run(codes, true));
    }
}

// A breakpoint inside a fused run stops there; stepping and the listing see every instruction.
TEST_F(VMLoopCases, TheDebuggerSeesTheOriginalInstructions) {
    const char* text = "pushi 1\npop.v.i local.a\npush.l local.a\npush.l local.a\nadd.v.v\npop.v.v local.c\n"
                       "push.v local.c\ncall.i show_debug_message 1\npopz.v\n";
    game = FormWriter();
    Assemble({{"main", text, 0, 4}});
    ASSERT_TRUE(LoadGame());
    CCode program(0, 0);
    TErrStreamConsole before;
    VM_ListCode("main", program.codeBuffer, &before);

    // Offsets: pushi 0, pop 4, push.l 12, push.l 20, add.v.v 28, pop 32, ...
    ClearLog();
    Code_Execute(nullptr, nullptr, &program, nullptr, 0);  // prepares the block and its fused runs
    ASSERT_TRUE(program.codeBuffer->fastOps);
    static std::vector<int32_t> breaks, steps;
    breaks.clear();
    steps.clear();
    VM_DebugHooks.atBreak = [](VMExec* ctx) { breaks.push_back(ctx->current); };
    ASSERT_TRUE(VMBuffer_SetBreak(program.codeBuffer, 28));
    ClearLog();
    Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    EXPECT_EQ(breaks, std::vector<int32_t>{28});
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2"});
    ASSERT_TRUE(VMBuffer_ClearBreak(program.codeBuffer, 28));
    breaks.clear();
    Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    EXPECT_TRUE(breaks.empty());

    VM_DebugHooks.beforeInstruction = [](VMExec* ctx) { steps.push_back(ctx->current); };
    VM_DebugLoopOn = true;
    Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    VM_DebugLoopOn = false;
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 4, 12, 20, 28, 32, 40, 48, 56}));

    TErrStreamConsole after;
    VM_ListCode("main", program.codeBuffer, &after);
    EXPECT_STREQ(before.Text(), after.Text());
}

// Breakpoints on every instruction of two loops that run fused (an element store, a step with its
// compare, a sum of elements): each stops as often as the instruction runs, and the result holds.
TEST_F(VMLoopCases, BreakpointsInFusedLoopsStopAtEveryRunOfTheirInstruction) {
    const char* text = "pushi 0\npop.v.i local.i\nfill:\npush.l local.i\npush.l local.i\nconv.v.i\npop.v.v local.a[]\n"
                       "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npush.i 3\nset.i.v lt\nbt fill\n"
                       "push.d 0\npop.v.d local.s\npushi 0\npop.v.i local.i\nread:\npush.l local.s\npush.l local.i\nconv.v.i\n"
                       "push.v local.a[]\nadd.v.v\npop.v.v local.s\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\n"
                       "push.l local.i\npush.i 3\nset.i.v lt\nbt read\npush.v local.s\ncall.i show_debug_message 1\npopz.v\n";
    game = FormWriter();
    Assemble({{"main", text, 0, 4}});
    ASSERT_TRUE(LoadGame());
    CCode program(0, 0);
    static std::vector<int32_t> seen;
    seen.clear();
    VM_DebugHooks.beforeInstruction = [](VMExec* ctx) { seen.push_back(ctx->current); };
    VM_DebugLoopOn = true;
    ClearLog();
    Code_Execute(nullptr, nullptr, &program, nullptr, 0);
    VM_DebugLoopOn = false;
    ASSERT_EQ(LogLines(), std::vector<std::string>{"3"});
    const std::vector<int32_t> steps = seen;

    VM_DebugHooks.beforeInstruction = [](VMExec*) {};
    VM_DebugHooks.atBreak = [](VMExec* ctx) { seen.push_back(ctx->current); };
    std::vector<int32_t> offsets = steps;
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (int32_t at : offsets) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(VMBuffer_SetBreak(program.codeBuffer, at));
        seen.clear();
        ClearLog();
        Code_Execute(nullptr, nullptr, &program, nullptr, 0);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"3"});
        EXPECT_EQ(seen, std::vector<int32_t>(size_t(std::count(steps.begin(), steps.end(), at)), at));
        ASSERT_TRUE(VMBuffer_ClearBreak(program.codeBuffer, at));
    }
}

// A long loop pumps the window's messages once every 4096 branches, whichever case takes the
// branch: a step with its compare, a compare and a plain branch back, an element compare and a
// number's truth. Each loop takes 3 * 4096 branches, so it pumps three times from any start.
TEST_F(VMLoopCases, LongLoopsPumpTheMessagesOncePer4096Branches) {
    static int pumps;
    const ShellHooks saved = Shell_Hooks;
    Shell_Hooks.processMessages = [] { ++pumps; };
    const char* loops[] = {
        "pushi 0\npop.v.i local.i\ntop:\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\n"
        "push.i 12288\nset.i.v lt\nbt top\n",
        "push.i 6143\npop.v.i local.n\npushi 0\npop.v.i local.i\ntop:\npush.l local.i\npush.l local.n\nset.v.v ge\n"
        "bt end\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\nb top\nend:\nb done\ndone:\n",
        "pushi 1\nconv.i.v\npushi 0\npop.v.v local.a[]\npushi 0\npop.v.i local.z\npushi 0\npop.v.i local.i\ntop:\n"
        "push.l local.z\nconv.v.i\npush.v local.a[]\npushi 0\nset.i.v eq\nbt never\npush.l local.i\nconv.v.b\nbf zero\n"
        "zero:\npush.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\npush.l local.i\npush.i 4096\nset.i.v lt\nbt top\n"
        "never:\n",
    };
    for (const char* loop : loops) {
        for (const bool handlersOnly : {false, true}) {
            SCOPED_TRACE(std::string(loop) + (handlersOnly ? " by the handlers" : " in place"));
            pumps = 0;
            Run({{"main", std::string(loop) + "push.l local.i\ncall.i show_debug_message 1\npopz.v\n", 0, 8}}, handlersOnly);
            EXPECT_EQ(pumps, 3);
        }
    }
    Shell_Hooks = saved;
}

}  // namespace

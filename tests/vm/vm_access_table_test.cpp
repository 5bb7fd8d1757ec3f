// tests/vm/vm_access_table_test.cpp: every variable access a compiler writes (each scope, each push and pop type, scalar, element and two-index element) gives through the plain loop what the handlers alone give, results and errors alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "core/variable_names.h"
#include "library/ds/ds_tables.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

constexpr int32_t kSelf = 100001;
constexpr int32_t kOther = 100002;

// A scope: how an access names variable %s, the code that pushes what the access takes from the
// stack before its index, and the push instructions that may read it.
struct Scope {
    const char* what;
    const char* variable;  // %s: the variable's name
    const char* before;    // pushed before the index (an instance id for the stack scope)
    std::vector<const char*> pushes;
    const char* declare = "";  // run first for each variable: %s, its name
};

const std::vector<Scope> kScopes = {
    {"local", "local.%s", "", {"push.v", "push.l"}},
    {"self", "self.%s", "", {"push.v"}},
    {"other", "other.%s", "", {"push.v"}},
    {"global", "global.%s", "", {"push.v", "push.g"}},
    {"built-in scope", "builtin.%s", "", {"push.v"}},
    {"an instance by id on the stack", "stack.%s", "push.i 100001\n", {"push.v"}},
    {"the other instance by id on the stack", "stack.%s", "push.i 100002\n", {"push.v"}},
    {"an instance by id in the operand", "100001.%s", "", {"push.v"}},
    {"an id without an instance", "stack.%s", "push.i 100009\n", {"push.v"}},
    {"the object's index", "stack.%s", "pushi 0\n", {"push.v"}},
    // Its stores write a local of the chain that is set already.
    {"the enclosing scope", "enclosing.%s", "", {"push.v"}, "pushi 0\npop.v.i local.%s\n"},
};

// The index forms: what pushes the index (before the access, after the scope).
struct IndexForm {
    const char* what;
    const char* suffix;  // after the variable: "" or "[]"
    const char* index;
};

const std::vector<IndexForm> kIndexForms = {
    {"scalar", "", ""},
    {"element", "[]", "pushi 2\n"},
    {"two-index element", "[]", "push.i 32003\n"},
    {"element at a local's index", "[]", "push.l local.i\nconv.v.i\n"},
};

// A store: the pop instruction and the values it writes, each the code that pushes it.
struct Store {
    const char* pop;
    bool valueFirst;  // pop.i.v takes the value from the top, above the index and the scope
    std::vector<const char*> values;
};

const std::vector<Store> kStores = {
    {"pop.v.v", false,
     {"push.d 2.5\nconv.d.v\n", "pushi 7\nconv.i.v\n", "push.s \"text\"\nconv.s.v\n", "pushi 1\npushi 1\nset.i.i eq\nconv.b.v\n",
      "pushi 5\nconv.i.v\ncall.i int64 1\n", "push.l local.arr\n", "push.d -0.0\nconv.d.v\n", "push.s \"other\"\nconv.s.v\n"}},
    {"pop.v.i", false, {"pushi 7\n", "push.i -70000\n", "push.l local.i\nconv.v.i\n", "pushi 0\n"}},
    {"pop.v.d", false, {"push.d 2.5\n", "push.d -0.0\n", "push.l local.i\nconv.v.d\n", "push.d 3000000000.5\n"}},
    {"pop.v.b", false, {"pushi 1\npushi 1\nset.i.i eq\n", "push.b 0\n", "push.b 1\n", "pushi 1\npushi 2\nset.i.i eq\n"}},
    {"pop.v.s", false, {"push.s \"text\"\n", "push.s \"more\"\n"}},
    {"pop.i.v", true, {"push.d 4.5\nconv.d.v\n", "push.s \"top\"\nconv.s.v\n"}},
};

std::string Fill(const char* pattern, const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, name);
    return text;
}

// The top value printed with its type, and taken.
const char* kShow = "dup.v 0\ncall.i typeof 1\ncall.i show_debug_message 1\npopz.v\ncall.i show_debug_message 1\npopz.v\n";

// Code that reads variable `name` of the scope by `push` in the index form onto the stack.
std::string Read(const Scope& scope, const IndexForm& form, const char* push, const char* name) {
    return std::string(scope.before) + form.index + push + " " + Fill(scope.variable, name) + form.suffix + "\n";
}

// Code that stores the value `value` pushes into variable `name` by `store`.
std::string Write(const Scope& scope, const IndexForm& form, const Store& store, const char* value, const char* name) {
    const std::string target = std::string(store.pop) + " " + Fill(scope.variable, name) + form.suffix + "\n";
    if (store.valueFirst) return std::string(scope.before) + form.index + value + target;
    return std::string(value) + scope.before + form.index + target;
}

class VMAccessTable : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    // What main printed and the error it ended with, through the handlers alone or the plain loop.
    // main sets local i to 2 and local arr to an array, then calls f (the body) with an array and a
    // number, self and other two instances.
    std::vector<std::string> Run(const std::string& body, bool scriptObjects, bool handlersOnly) {
        NewGameOfOneObject(scriptObjects);
        const std::string prologue = "pushi 2\npop.v.i local.i\npushi 9\npushi 1\npop.v.i local.arr[]\n";
        const std::string main = "push.d 1.5\nconv.d.v\npushi 6\npushi 3\npop.v.i local.list[]\npush.l local.list\ncall.i f 2\n"
                                 "call.i show_debug_message 1\npopz.v\n";
        Assemble({{"main", main, 0, 4}, {"f", prologue + body + "pushi 0\nconv.i.v\nret.v\n", 2, 12}});
        EXPECT_TRUE(LoadGame()) << LastError();
        auto self = std::make_unique<CInstance>(0.0f, 0.0f, kSelf, 0, true);
        auto other = std::make_unique<CInstance>(0.0f, 0.0f, kOther, 0, false);
        InstanceIdMap_Insert(self.get());
        InstanceIdMap_Insert(other.get());
        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        Code_Execute(self.get(), other.get(), &program, nullptr, 0);
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());
        InstanceIdMap_Delete(kSelf);
        InstanceIdMap_Delete(kOther);
        self.reset();
        other.reset();
        Error_ResetState();
        Script_ClearTable();
        Ds_FreeAll();
        return seen;
    }

    // With script objects off, and on too where `both`.
    void ExpectSame(const std::string& body, bool both) {
        for (bool scriptObjects : {false, true}) {
            if (scriptObjects && !both) continue;
            SCOPED_TRACE(scriptObjects ? "script objects on" : "script objects off");
            const std::vector<std::string> handlers = Run(body, scriptObjects, true);
            EXPECT_EQ(Run(body, scriptObjects, false), handlers);
        }
    }
};

// Each store writes its values in turn over what the last left, and every push type of the scope
// reads it back after each: straight onto the stack, and through a local. One program takes every
// index form, each on a variable of its own.
TEST_F(VMAccessTable, StoresAndReadsMatchTheHandlers) {
    for (const Scope& scope : kScopes) {
        for (const Store& store : kStores) {
            SCOPED_TRACE(std::string(store.pop) + " and reads of " + scope.what);
            std::string body;
            const char* names[] = {"v0", "v1", "v2", "v3"};
            for (size_t f = 0; f < kIndexForms.size(); ++f) {
                const IndexForm& form = kIndexForms[f];
                body += "push.s \"" + std::to_string(f) + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
                body += Fill(scope.declare, names[f]);
                for (const char* value : store.values) {
                    body += Write(scope, form, store, value, names[f]);
                    for (const char* push : scope.pushes) {
                        body += Read(scope, form, push, names[f]) + kShow;
                        body += Read(scope, form, push, names[f]) + "pop.v.v local.t\npush.l local.t\n" + kShow;
                    }
                }
            }
            ExpectSame(body, true);
        }
    }
}

// The accesses that fail: a read of a variable never set, an element past the end, a read and a
// store at a negative index, and a scalar read as an element. Each ends the run by itself.
TEST_F(VMAccessTable, FailuresMatchTheHandlers) {
    const IndexForm& scalar = kIndexForms[0];
    const IndexForm& element = kIndexForms[1];
    const IndexForm& atLocal = kIndexForms[3];
    const IndexForm past = {"past the end", "[]", "push.i 999\n"};
    const IndexForm pastRow = {"past the last row", "[]", "push.i 64000\n"};
    const IndexForm negative = {"negative", "[]", "push.i -1\n"};
    const char* number = "push.d 2.5\nconv.d.v\n";
    const Store& store = kStores[0];
    for (const Scope& scope : kScopes) {
        for (const char* push : scope.pushes) {
            SCOPED_TRACE(std::string(push) + " of " + scope.what);
            const std::string set = Fill(scope.declare, "v") + Write(scope, element, store, number, "v");
            ExpectSame(Read(scope, scalar, push, "never") + kShow, true);
            ExpectSame(Read(scope, atLocal, push, "never") + kShow, false);
            ExpectSame(set + Read(scope, past, push, "v") + kShow, true);
            ExpectSame(set + Read(scope, pastRow, push, "v") + kShow, false);
            ExpectSame(set + Read(scope, negative, push, "v") + kShow, false);
            ExpectSame(Write(scope, negative, store, number, "v") + Read(scope, element, push, "v") + kShow, false);
            ExpectSame(Write(scope, scalar, store, number, "w") + Read(scope, atLocal, push, "w") + kShow, false);
        }
    }
}

// Built-in variables with no index, by every scope a compiler names them with (self, other, the
// built-in scope, local-or-self, an instance or object by the id on the stack or in the operand, a
// scope number on the stack, an id naming nothing): settable ones written by each store and read
// back, read-only ones read and refused a store, a getter that computes (the box) and the
// arguments read as variables.
TEST_F(VMAccessTable, BuiltInVariablesMatchTheHandlers) {
    const std::vector<Scope> scopes = {{"self", "self.%%%s", "", {"push.v"}},
                                       {"other", "other.%%%s", "", {"push.v"}},
                                       {"built-in scope", "builtin.%%%s", "", {"push.v"}},
                                       {"local or self", "-8.%%%s", "", {"push.v"}},
                                       {"an instance by id on the stack", "stack.%%%s", "push.i 100002\n", {"push.v"}},
                                       {"an instance by id in the operand", "100001.%%%s", "", {"push.v"}},
                                       {"the object's index on the stack", "stack.%%%s", "pushi 0\n", {"push.v"}},
                                       {"self's scope number on the stack", "stack.%%%s", "push.i -1\n", {"push.v"}},
                                       {"an id without an instance", "stack.%%%s", "push.i 100009\n", {"push.v"}}};
    const IndexForm& scalar = kIndexForms[0];
    for (const Scope& scope : scopes) {
        for (const char* name : {"x", "y", "hspeed", "image_alpha", "visible", "alarm"}) {
            SCOPED_TRACE(std::string(name) + " of " + scope.what);
            std::string body = Read(scope, scalar, "push.v", name) + kShow;
            for (const Store& store : kStores) {
                for (const char* value : store.values) body += Write(scope, scalar, store, value, name) + Read(scope, scalar, "push.v", name) + kShow;
            }
            ExpectSame(body, true);
        }
        for (const char* name : {"id", "bbox_left", "argument1"}) {
            SCOPED_TRACE(std::string(name) + " of " + scope.what);
            for (const Store& store : {kStores[0], kStores[1]}) {
                ExpectSame(Read(scope, scalar, "push.v", name) + kShow + Write(scope, scalar, store, store.values[0], name), true);
            }
        }
    }    // A destroyed instance named by its id is no target: a read and a store of it are refused alike.
    const Scope destroyed = {"a destroyed instance by id", "stack.%%%s", "push.i 100002\n", {"push.v"}};
    const std::string destroy = "push.i 100002\nconv.i.v\ncall.i instance_destroy 1\npopz.v\n";
    for (const char* name : {"x", "hspeed"}) {
        SCOPED_TRACE(std::string(name) + " of " + destroyed.what);
        ExpectSame(destroy + Read(destroyed, scalar, "push.v", name) + kShow, true);
        ExpectSame(destroy + Write(destroyed, scalar, kStores[0], kStores[0].values[0], name), true);
    }
}

// Globals whose value changes under the reads: an array shared with a local (a store into either
// copies it first), and a global given another kind between accesses, read each time by every
// push and as an element.
TEST_F(VMAccessTable, GlobalsSharedAndReplacedMatchTheHandlers) {
    const std::string show = kShow;
    const std::string shared = "push.l local.arr\npop.v.v global.g\n"
                               "pushi 5\npushi 0\npop.v.i global.g[]\n"
                               "pushi 0\npush.v global.g[]\n" + show + "pushi 0\npush.v local.arr[]\n" + show +
                               "push.v global.g\npop.v.v local.t\npushi 8\npushi 1\npop.v.i local.t[]\n"
                               "pushi 1\npush.v global.g[]\n" + show + "pushi 1\npush.v local.t[]\n" + show +
                               "push.l local.arr\npop.v.v global.h\npushi 1\npush.g global.h[]\n" + show;
    std::string replaced = "pushi 3\npushi 0\npop.v.i global.g[]\n";
    for (const char* value : {"push.d 2.5\nconv.d.v\n", "push.s \"text\"\nconv.s.v\n", "push.l local.arr\n", "pushi 7\nconv.i.v\n"}) {
        replaced += std::string(value) + "pop.v.v global.g\n";
        replaced += "push.v global.g\n" + show + "push.g global.g\n" + show;
        replaced += "pushi 0\npush.l local.i\nconv.v.i\npop.v.i global.k[]\npush.l local.i\nconv.v.i\npush.v global.k[]\n" + show;
    }
    ExpectSame(shared, true);
    ExpectSame(replaced + "pushi 0\npush.v global.g[]\n" + show, true);
}

// The global object replaced outright between runs, as the loader and tests do: a read finds the
// new object's variable, then the old one's again.
TEST_F(VMAccessTable, GlobalReadsFollowTheGlobalObject) {
    BuiltinVariable_RegisterAll();
    Assemble({{"main", "pushi 4\npop.v.i global.g\npush.v global.g\ncall.i show_debug_message 1\npopz.v\n", 0, 0},
              {"read", "push.v global.g\ncall.i show_debug_message 1\npopz.v\npushi 0\nconv.i.v\nret.v\n", 0, 0}});
    ASSERT_TRUE(LoadGame()) << LastError();
    auto run = [&](int32_t code) {
        ClearLog();
        CCode program(code, 0);
        Code_Execute(nullptr, nullptr, &program, nullptr, 0);
        std::vector<std::string> seen = LogLines();
        return seen.empty() ? std::string("nothing") : seen.back();
    };
    EXPECT_EQ(run(0), "4");
    const int32_t slot = Variable_FindGlobalName("g");
    ASSERT_GE(slot, 0);
    VxObjectBase* kept = GlobalScriptObject;
    VxObjectBase* other = VxObjectBase_Alloc(2, kKindUnset, false);
    RValue_SetReal(other->GetSlot(slot), 9);
    GlobalScriptObject = other;
    EXPECT_EQ(run(1), "9");
    GlobalScriptObject = kept;
    VxObjectBase_Free(other);
    EXPECT_EQ(run(1), "4");
    Error_ResetState();
    Script_ClearTable();
}

// The arguments: read as push.v arg.n and as the built-in variables, scalar and element, written
// over, with each store's types.
TEST_F(VMAccessTable, ArgumentsMatchTheHandlers) {
    const std::vector<std::string> reads = {
        "push.v arg.0\n", "push.v arg.1\n", "push.b builtin.%argument0\n", "push.b builtin.%argument1\n",
        "pushi 1\npush.v builtin.%argument[]\n", "pushi 0\npush.v arg.1[]\n", "pushi 1\npush.v arg.1[]\n", "pushi 3\npush.v arg.0[]\n",
        "push.l local.i\nconv.v.i\npush.v arg.0[]\n", "pushi 5\npush.v arg.0[]\n", "push.v arg.5\n",
    };
    for (const std::string& read : reads) {
        SCOPED_TRACE("read " + read);
        ExpectSame(read + kShow + read + "pop.v.v local.t\npush.l local.t\n" + kShow, true);
    }
    for (const Store& store : kStores) {
        for (const char* target : {"arg.1", "arg.0[]", "arg.5"}) {
            SCOPED_TRACE(std::string(store.pop) + " " + target);
            std::string body;
            const bool element = std::string(target).find("[]") != std::string::npos;
            for (const char* value : store.values) {
                const std::string index = element ? "pushi 3\n" : "";
                body += store.valueFirst ? index + value : std::string(value) + index;
                body += std::string(store.pop) + " " + target + "\n";
                body += index + "push.v " + target + "\n" + kShow;
            }
            ExpectSame(body, true);
        }
    }
}

}  // namespace

// tests/vm/vm_kept_locals_test.cpp: locals a finished call leaves for the next call of their size come back with every slot unset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/vm_buffer.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"

namespace {

const std::string kShow = "call.i show_debug_message 1\npopz.v\n";
const std::string kZero = "pushi 0\nconv.i.v\nret.v\n";
constexpr uint16_t kSlots = 8;  // every script's locals: one size, so they share the kept objects

struct Case {
    const char* what;
    std::string fill;  // stores locals and shows one; look then reads local a, which it never stores
    std::vector<std::string> shown;  // before look's read of a ends the run as a read of an unset local
};

std::vector<Case> Cases() {
    return {
        {"stores by name", "push.s \"x\"\nconv.s.v\npop.v.v local.a\npush.s \"y\"\nconv.s.v\npop.v.v local.b\npush.v local.a\n" + kShow + kZero,
         {"x"}},
        {"a store through a scope on the stack", "push.s \"x\"\nconv.s.v\npushi -7\npop.v.v stack.a\npushi -7\npush.v stack.a\n" + kShow + kZero,
         {"x"}},
        {"an element store", "push.s \"x\"\nconv.s.v\npushi 1\nconv.i.v\nconv.v.i\npop.v.v local.a[]\npushi 1\nconv.i.v\nconv.v.i\npush.v local.a[]\n" +
             kShow + kZero,
         {"x"}},
        {"stores in nested calls", "push.s \"x\"\nconv.s.v\npop.v.v local.c\ncall.i fill2 0\npopz.v\npush.v local.c\n" + kShow + kZero,
         {"z", "x"}},
    };
}

// The run's last line is its error: look's read of local a found it unset.
bool EndsUnset(const std::vector<std::string>& seen) {
    const std::string& last = seen.back();
    const std::string tail = " not set before reading it.";
    return last.rfind("error: Variable local.", 0) == 0 && last.size() > tail.size() &&
           last.compare(last.size() - tail.size(), tail.size(), tail) == 0;
}

class VMKeptLocalsAcrossCalls : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    std::vector<std::string> Run(const Case& c, bool handlersOnly) {
        game = FormWriter();
        BuiltinVariable_RegisterAll();
        const std::string fill2 = "push.s \"z\"\nconv.s.v\npop.v.v local.a\npush.v local.a\n" + kShow + kZero;
        Assemble({{"main", "call.i fill 0\npopz.v\ncall.i look 0\npopz.v\n", 0, kSlots},
                  {"fill", c.fill, 0, kSlots},
                  {"look", "push.v local.a\n" + kShow + kZero, 0, kSlots},
                  {"fill2", fill2, 0, kSlots}});
        EXPECT_TRUE(LoadGame());
        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        Code_Execute(nullptr, nullptr, &program, nullptr, 0);
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());
        Error_ResetState();
        Script_ClearTable();
        return seen;
    }
};

// look reuses the locals fill left: what fill stored is gone, in the plain loop as in the handlers.
TEST_F(VMKeptLocalsAcrossCalls, ACallSeesNoneOfWhatTheLastCallOfItsSizeStored) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> handlers = Run(c, true);
        EXPECT_EQ(std::vector<std::string>(handlers.begin(), handlers.end() - 1), c.shown);
        EXPECT_TRUE(EndsUnset(handlers)) << handlers.back();
        EXPECT_EQ(Run(c, false), handlers);
    }
}

// Locals other code has run with (a debugger's watch) may hold values past their block's stores:
// they are released whole, so the next call of their size gets fresh ones.
TEST_F(VMKeptLocalsAcrossCalls, LentLocalsAreReleasedWhole) {
    static const uint8_t kRet[] = {0, 0, 0, 0};
    VMBuffer buffer(kRet, 4, false);
    buffer.localStoresFirst = 0;
    buffer.localStoresEnd = 1;
    for (bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "lent" : "not lent");
        VxObjectBase* locals = VM_CreateLocals(kSlots);
        ASSERT_NE(locals->slots, nullptr);
        RValue_SetString(&locals->slots[0], "own");
        if (lent) {
            RValue_SetString(&locals->slots[5], "the watch's");
            VM_LendLocals(locals);
        }
        VM_ReleaseCallLocals(locals, &buffer);
        VxObjectBase* next = VM_CreateLocals(kSlots);
        for (int i = 0; i < kSlots; ++i) EXPECT_EQ(next->slots[i].Kind(), kKindUnset) << "slot " << i;
        EXPECT_EQ(next->flags & kObjectFlagLent, 0u);
        VM_ReleaseLocals(next);
    }
}

}  // namespace

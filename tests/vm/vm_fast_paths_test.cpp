// tests/vm/vm_fast_paths_test.cpp: the specialised local store and built-in call do what the general pop and call do, over one table each, and the loop's branch-free comparison answers as the comparison by kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/object_base.h"
#include "core/shared_array.h"
#include "core/value_text.h"
#include "core/memory_manager.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_exec.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_operand.h"

namespace {

constexpr uint32_t kPopLocal = 0x45550000u | 0xFFF9u;  // pop.v.v with the local scope in the field
constexpr uint32_t kScalar = 0x80000000u, kScopeInField = 0x20000000u;

class VMFastPaths : public vm_test::VMGame {
protected:
    void SetUp() override {
        VMGame::SetUp();
        Assemble({{"main", "pushi 0\npopz.i\n"}});
        ASSERT_TRUE(LoadGame());
        ctx.stackBlock = block;
        ctx.stackSize = int32_t(sizeof block);
        ctx.callRecord = block + sizeof block;
    }
    void TearDown() override {
        // A built-in call makes the test's context current; it ends with the test.
        if (VM_CurrentContext == &ctx) VM_CurrentContext = nullptr;
        VMGame::TearDown();
    }

    static std::string Text(const RValue& v) {
        char* text = nullptr;
        RValue_ToNewStringEx(&v, 64, &text);
        std::string s = std::string(RValue_KindName(&v)) + ":" + (text ? text : "");
        MemoryManager_Free(text);
        return s;
    }

    uint8_t* PushValue(uint8_t* sp, const RValue& v) {
        RValue copy;
        copy.CopyFrom(v);
        sp -= 16;
        VM_WriteValue(sp, copy);
        return sp;
    }

    alignas(16) uint8_t block[1024];
    VMExec ctx{};
};

struct StoreCase {
    const char* what;
    int32_t index;  // kVMNoArrayIndex: a plain store
    bool scopeOnStack;
};

// Every value and index form goes through Pop and DoPopLocal into two locals objects that must agree.
TEST_F(VMFastPaths, LocalStoresMatchTheGeneralPop) {
    RValue values[5];
    RValue_SetReal(&values[0], 2.5);
    RValue_SetString(&values[1], "text");
    values[2].v64 = 1LL << 40;
    values[2].flags = 0;
    values[2].kind = kKindInt64;
    RValue_SetUndefined(&values[3]);
    RValue one;
    RValue_SetReal(&one, 1.0);
    RValue_SetIndexed(&values[3], &one, 3);
    values[4].real = 1.0;
    values[4].flags = 0;
    values[4].kind = kKindBool;
    const std::vector<StoreCase> forms = {{"plain", kVMNoArrayIndex, false}, {"element 2", 2, false}, {"scope on the stack", kVMNoArrayIndex, true}};
    ASSERT_EQ(VM_ResolveHandler(kPopLocal | kVMOperandBit, nullptr), DoPopLocal);

    for (const StoreCase& form : forms) {
        SCOPED_TRACE(form.what);
        VxObjectBase* locals[2] = {VxObjectBase_Alloc(2, kKindUnset, true), VxObjectBase_Alloc(2, kKindUnset, true)};
        const VMHandler handlers[2] = {Pop, DoPopLocal};
        for (int path = 0; path < 2; ++path) {
            ctx.locals = locals[path];
            // Slot 1 first holds an array, so the element form writes into an existing array.
            RValue_SetIndexed(locals[path]->GetSlot(1), &one, 0);
            for (const RValue& value : values) {
                uint8_t* sp = PushValue(ctx.callRecord, value);
                uint32_t ref = 100001 | (form.scopeOnStack ? 0 : kScopeInField) | (form.index == kVMNoArrayIndex ? kScalar : 0);
                if (form.scopeOnStack) {
                    sp -= 4;
                    VM_WriteInt32(sp, kVMScopeLocal);
                }
                if (form.index != kVMNoArrayIndex) {
                    sp -= 4;
                    VM_WriteInt32(sp, form.index);
                }
                sp = handlers[path](kPopLocal | kVMOperandBit, sp, reinterpret_cast<const uint8_t*>(&ref), &ctx);
                EXPECT_EQ(sp, ctx.callRecord);
                EXPECT_FALSE(ctx.leaving) << LastError();
            }
        }
        EXPECT_EQ(Text(*locals[0]->GetSlot(1)), Text(*locals[1]->GetSlot(1)));
        VxObjectBase_Free(locals[0]);
        VxObjectBase_Free(locals[1]);
    }
    for (RValue& v : values) RValue_FreeIfNeeded(&v);
    RValue_FreeIfNeeded(&one);
    ctx.locals = nullptr;
}

struct CallCase {
    const char* name;
    std::vector<double> arguments;  // numbers, the top item is argument 0
    std::string result;
};

// The same calls through DoCall and DoCallBuiltin leave the same one value in place of the arguments.
TEST_F(VMFastPaths, BuiltinCallsMatchTheGeneralCall) {
    const std::vector<CallCase> calls = {
        {"abs", {-3}, "number:3"},
        {"string", {5}, "string:5"},
        {"max", {1, 7, 3}, "number:7"},
        {"random_get_seed", {}, ""},
        {"show_debug_message", {4}, "number:0"},
    };
    for (const CallCase& c : calls) {
        SCOPED_TRACE(c.name);
        int id = -1;
        ASSERT_TRUE(Builtin_ResolveName(c.name, &id));
        const uint32_t word = 0xD9020000u | uint32_t(c.arguments.size());
        ASSERT_EQ(VM_ResolveHandler(word, reinterpret_cast<const uint8_t*>(&id)), DoCallBuiltin);
        std::string results[2];
        const VMHandler handlers[2] = {DoCall, DoCallBuiltin};
        for (int path = 0; path < 2; ++path) {
            uint8_t* sp = ctx.callRecord;
            for (size_t i = c.arguments.size(); i-- > 0;) {
                RValue v;
                RValue_SetReal(&v, c.arguments[i]);
                sp = PushValue(sp, v);
            }
            sp = handlers[path](word, sp, reinterpret_cast<const uint8_t*>(&id), &ctx);
            ASSERT_EQ(ctx.callRecord - sp, 16);
            RValue result = VM_ReadValue(sp);
            results[path] = Text(result);
            RValue_FreeIfNeeded(&result);
        }
        EXPECT_EQ(results[0], results[1]);
        if (!c.result.empty()) {
            EXPECT_EQ(results[0], c.result);
        }
    }
}

// mod on two reals takes the integer remainder where the operands are integral and below 2^53; it
// must give fmod's bits everywhere, the sign of a zero result included.
TEST_F(VMFastPaths, ModOfRealsGivesTheBitsOfFmod) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double big = 9007199254740992.0;  // 2^53
    const std::vector<std::pair<double, double>> pairs = {
        {7, 3}, {-7, 3}, {7, -3}, {-7, -3}, {-6, 3}, {6, -3}, {-0.0, 5}, {0.0, -5}, {5.5, 2}, {-5.5, 2},
        {7, 2.5}, {big - 1, 7}, {-(big - 1), 7}, {big, 7}, {big + 2, 3}, {1e300, 7}, {7, big + 2}, {1e18, 1e16 + 1},
        {inf, 3}, {3, inf}, {nan, 3}, {3, nan}, {3, 1e-10}, {1, 1}, {-1, 1},
    };
    constexpr uint32_t kModVV = 0x0B550000u;
    for (const auto& [l, r] : pairs) {
        SCOPED_TRACE(testing::Message() << l << " mod " << r);
        const double expected = std::fmod(l, r);
        const double direct = VM_ModReals(l, r);
        EXPECT_EQ(std::memcmp(&direct, &expected, 8), 0) << direct;
        RValue a, b;
        RValue_SetReal(&a, l);
        RValue_SetReal(&b, r);
        uint8_t* sp = PushValue(PushValue(ctx.callRecord, a), b);
        sp = DoMod(kModVV, sp, nullptr, &ctx);
        ASSERT_FALSE(ctx.leaving);
        ASSERT_EQ(ctx.callRecord - sp, 16);
        RValue result = VM_ReadValue(sp);
        EXPECT_EQ(result.Kind(), kKindNumber);
        EXPECT_EQ(std::memcmp(&result.real, &expected, 8), 0) << result.real;
    }
}

// The loop's branch-free comparison gives VM_CompareByKind's answer for every kind, around and on
// the epsilon's edges, at infinities and NaN.
TEST(VMCompareMask, AgreesWithTheComparisonByKind) {
    const double saved = MathEpsilon;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // math_set_epsilon takes any number: a negative, infinite or NaN epsilon too.
    for (double e : {0.0, 1e-10, 0.01, -0.01, inf, nan}) {
        MathEpsilon = e;
        for (double d : {-inf, -1.0, -e - 1e-12, -e, -e / 2, 0.0, -0.0, e / 2, e, e + 1e-12, 1.0, inf, nan}) {
            for (int kind = 0; kind <= 8; ++kind) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " d " << d << " e " << e);
                EXPECT_EQ(VM_CompareWithMask(VM_CompareMask(kind), d, e), VM_CompareByKind(kind, d));
            }
        }
    }
    MathEpsilon = saved;
}

}  // namespace

// tests/fuzz/vm_verify_fuzz.cpp: random blocks, well typed or not, through the load's stack check; whatever it accepts runs in the interpreter without a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "core/runner_settings.h"
#include "core/vm_buffer.h"
#include "core/vm_verify.h"
#include "scriptobjects/operators.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_interpreter.h"

namespace {

// The try statement's built-ins, registered once; -1 until then.
struct TryIds {
    int hook = -1, unhook = -1, raise = -1;
};
TryIds Try;

// Ids no built-in has: calls of them are the machine's error.
constexpr uint32_t kUnregisteredId = 90000;

// Instructions drawn from every form with types drawn at random, so most blocks are refused and
// the rest reach the handlers with every type they accept. Branches go forward (or back to a
// with-block's body that never runs), so every accepted run ends. Try blocks hook a handler that
// follows them (entered by a throw with the value on top) with two or three arguments.
class Generator {
public:
    Generator(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::vector<uint8_t> Build() {
        while (at_ < size_ && code_.size() < 8192) Step();
        for (uint32_t at : forward_) Patch(at, uint32_t(code_.size()));
        return code_;
    }

private:
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Type() {
        static constexpr uint32_t kTypes[] = {0, 1, 2, 3, 4, 5, 6, 15, 9, 8};
        return kTypes[Next() % 10];
    }
    // Mostly the type a rough model of the stack says is k items down, so that blocks get past
    // their first instructions; now and then any type.
    uint32_t Held(size_t k) {
        const uint8_t pick = Next();
        if (pick % 8 == 0 || model_.size() <= k) return Type();
        return model_[model_.size() - 1 - k];
    }
    void Pop(size_t n) { model_.resize(model_.size() > n ? model_.size() - n : 0); }
    void Put(uint32_t w) {
        const size_t n = code_.size();
        code_.resize(n + 4);
        std::memcpy(code_.data() + n, &w, 4);
    }
    uint32_t Here() const { return uint32_t(code_.size()); }
    void Patch(uint32_t at, uint32_t target) {
        uint32_t w;
        std::memcpy(&w, code_.data() + at, 4);
        w = (w & 0xFF800000u) | ((uint32_t(int32_t(target - at) / 4)) & 0x7FFFFF);
        std::memcpy(code_.data() + at, &w, 4);
    }
    // A variable reference: scope in the field or on the stack, scalar or indexed.
    void Reference(uint32_t word) {
        static constexpr int16_t kScopes[] = {-5, -7, -1, -13, -6, -9, -10, -4};
        const uint32_t bits = Next();
        const uint32_t scalar = (bits & 1) ? 0x80000000u : 0, inField = (bits & 2) ? 0x20000000u : 0;
        Put(word | uint16_t(kScopes[Next() % 8]));
        Put(scalar | inField | (100000 + Next() % 8));
    }
    void Step() {
        const uint32_t t1 = Held(0), t2 = Held(1), any = Type();
        const uint32_t choice = Next() % 20;
        Model(choice, t1, t2, any);
        switch (choice) {
            case 0:  // push with an operand of the type's size
                Put(0xC0000000u | any << 16);
                for (int k = 0; k < VM_TypeSize(int(any)) / 4; ++k) Put(Next() % 5);
                break;
            case 1: Put(0x84020000u | Next()); break;                                   // push.i
            case 2: Reference(0xC0050000u); break;                                       // push.v
            case 3: Reference(0x45000000u | (t1 << 4 | (Next() & 1 ? 5 : 2)) << 16); break;  // pop.v.T, pop.i.T
            case 4: Put(0x07000000u | (any << 4 | t1) << 16); break;                     // conv
            case 5: Put(uint32_t(0x08 + Next() % 13) << 24 | (t2 << 4 | t1) << 16); break;  // operators
            case 6: Put(uint32_t(0x11 + Next() % 2) << 24 | t1 << 16); break;            // neg, not
            case 7: Put(0x15000000u | (t2 << 4 | t1) << 16 | uint32_t(1 + Next() % 6) << 8); break;  // set
            case 8: Put(0x86000000u | t1 << 16 | (Next() & 0x8003)); break;              // dup
            case 9: Put(0x9E000000u | t1 << 16); break;                                  // popz
            case 10: Put(0xD9020000u | (Next() % 3)); Put(kUnregisteredId + Next() % 4); break;  // call.i
            case 11:  // bt, bf to the end
                forward_.push_back(Here());
                Put(Next() & 1 ? 0xB7000000u : 0xB8000000u);
                break;
            case 12:  // b to the end
                forward_.push_back(Here());
                Put(0xB6000000u);
                break;
            case 13: {  // a with-block over noone: the body is skipped
                Put(0xC00F0000u | uint16_t(-4));
                const uint32_t pushenv = Here();
                Put(0xBA000000u);
                const uint32_t popenv = Here();
                Put(0xBB000000u);
                Patch(pushenv, popenv);
                Patch(popenv, pushenv + 4);
                break;
            }
            case 14: Put(0x45000000u | (t2 << 4 | 15) << 16 | (Next() % 4) << 8 | (Next() % 8)); break;  // pop.e
            case 15: Put(0x9C000000u | t1 << 16); break;                                 // ret
            case 16: Put(0xFF000000u | (Next() & 1 ? 0xFFFF : 0)); break;                // break
            case 17: TryBlock(); break;
            case 18:  // a throw of a number, or the unhook
                if (Next() & 1) {
                    Put(0x84020000u | Next());
                    Put(0x07520000u);
                    Put(0xD9020001u);
                    Put(uint32_t(Try.raise));
                } else {
                    Put(0xD9020000u);
                    Put(uint32_t(Try.unhook));
                }
                Put(0x9E050000u);
                break;
            default: Put(uint32_t(Next()) << 24 | uint32_t(Next()) << 16 | Next()); break;  // any word
        }
    }

    // The hook with its catch offset (and a third argument now and then), the handler after a branch
    // over it: a few instructions that find the exception on top, then exit.
    void TryBlock() {
        const uint32_t argc = 2 + Next() % 2;
        if (argc == 3) {
            Put(0x84020000u);
            Put(0x07520000u);
        }
        Put(0x8402FFFFu);  // no finally
        Put(0x07520000u);
        const uint32_t catchAt = Here() + 4;
        Put(0xC0020000u | 0x40000000u);
        Put(0);
        Put(0x07520000u);
        Put(0xD9020000u | argc);
        Put(uint32_t(Try.hook));
        Put(0x9E050000u);
        const uint32_t over = Here();
        Put(0xB6000000u);
        const uint32_t handler = Here();
        std::memcpy(code_.data() + catchAt, &handler, 4);
        // The handler's own throws go outwards, so no handler is entered twice and the run ends.
        Put(0xD9020000u);
        Put(uint32_t(Try.unhook));
        Put(0x9E050000u);
        if (depth_ < 3) {
            const std::vector<uint32_t> saved = model_;
            model_.push_back(5);
            ++depth_;
            for (uint32_t k = 1 + Next() % 4; k > 0 && at_ < size_; --k) Step();
            --depth_;
            model_ = saved;
        }
        Put(0x9D020000u);
        Patch(over, Here());
    }

    // The rough effect of the chosen instruction on the model.
    void Model(uint32_t choice, uint32_t t1, uint32_t t2, uint32_t any) {
        switch (choice) {
            case 0: if (VM_StackItemSize(int(any)) || any == 15) model_.push_back(any == 15 ? 2 : any); break;
            case 1: model_.push_back(2); break;
            case 2: model_.push_back(5); break;
            case 3: case 9: case 11: Pop(1); break;
            case 4: Pop(1); model_.push_back(any); break;
            case 5: case 7: Pop(2); model_.push_back(t1 == 5 || t2 == 5 ? 5 : t2); break;
            case 8: if (!model_.empty()) model_.push_back(model_.back()); break;
            case 10: model_.push_back(5); break;
            default: break;
        }
    }

    const uint8_t* data_;
    size_t size_;
    std::vector<uint32_t> model_;
    size_t at_ = 0;
    std::vector<uint8_t> code_;
    std::vector<uint32_t> forward_;
    int depth_ = 0;
};

// The seeds of single faults: a first byte of 0xFF makes the rest the block itself, whole words,
// in which a call operand of kHookMark, kUnhookMark or kThrowMark names that built-in. Such a block
// may loop (a branch back, a handler entered again), so it runs in the debug loop, which ends the
// run after kRawSteps instructions.
constexpr int kRawSteps = 1 << 16;
int StepsLeft = 0;
constexpr uint32_t kHookMark = 0x7FFFFFF0u, kUnhookMark = 0x7FFFFFF1u, kThrowMark = 0x7FFFFFF2u;
std::vector<uint8_t> RawBlock(const uint8_t* data, size_t size) {
    std::vector<uint8_t> code(data, data + (size / 4) * 4);
    for (size_t at = 0; at + 8 <= code.size(); at += 4) {
        uint32_t w, operand;
        std::memcpy(&w, &code[at], 4);
        std::memcpy(&operand, &code[at + 4], 4);
        if ((w >> 24) != 0xD9) continue;
        const int id = operand == kHookMark ? Try.hook : operand == kUnhookMark ? Try.unhook : operand == kThrowMark ? Try.raise : -2;
        if (id != -2) std::memcpy(&code[at + 4], &id, 4);
    }
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        RunnerHeadless = true;
        LaunchedGameMode = true;
        CompiledCodeMode = false;
        VM_InstallHooks();
        if (!Builtin_ResolveName("@@try_hook@@", &Try.hook)) JS_RegisterSupportFunctions();
        Builtin_ResolveName("@@try_hook@@", &Try.hook);
        Builtin_ResolveName("@@try_unhook@@", &Try.unhook);
        Builtin_ResolveName("@@throw@@", &Try.raise);
        VM_DebugHooks.beforeInstruction = [](VMExec* ctx) {
            if (--StepsLeft < 0) ctx->leaving = true;
        };
        return true;
    }();
    (void)started;
    const bool raw = size > 0 && data[0] == 0xFF;
    const std::vector<uint8_t> built = raw ? RawBlock(data + 1, size - 1) : Generator(data, size).Build();
    const int32_t entry = 0;
    std::string why;
    if (!VM_VerifyBlock(built.data(), int32_t(built.size()), &entry, 1, Try.hook, Try.unhook, &why)) return 0;
    // A block of its exact size, so that a read past its end is a report.
    const std::unique_ptr<uint8_t[]> bytecode(new uint8_t[built.size() + (built.empty() ? 1 : 0)]);
    if (!built.empty()) std::memcpy(bytecode.get(), built.data(), built.size());
    CCode code(-1, 0);
    code.name = "fuzz";
    code.codeBuffer = new VMBuffer(bytecode.get(), int32_t(built.size()), false);
    RValue result;
    RValue_SetUndefined(&result);
    VM_DebugLoopOn = raw;
    StepsLeft = kRawSteps;
    Code_Execute(nullptr, nullptr, &code, &result, 0);
    VM_DebugLoopOn = false;
    RValue_FreeIfNeeded(&result);
    Error_ResetState();
    // As after each of the runner's frames: what the run made and dropped is collected, so no
    // object outlives its input unreferenced.
    GC_Collect();
    return 0;
}

// tests/fuzz/vm_fuzz.cpp: random instruction streams through the interpreter with every check on: no crash, no sanitizer report, bounded time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "core/vm_buffer.h"
#include "vm/vm_interpreter.h"

namespace {

// Stack items are untyped bytes, as a compiler lays them out: the generator keeps a model of the
// types it pushed and draws only instructions that read what is there, or that run past the
// bottom, which the machine refuses. Branches go forward only, so every run ends.
class Generator {
public:
    Generator(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::vector<uint8_t> Build() {
        while (at_ < size_ && code_.size() < 4096) Step();
        for (uint32_t at : forward_) Patch(at, uint32_t(code_.size()));
        return code_;
    }

private:
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    void Put(uint32_t w) {
        const size_t n = code_.size();
        code_.resize(n + 4);
        std::memcpy(code_.data() + n, &w, 4);
    }
    void Patch(uint32_t at, uint32_t target) {
        uint32_t w;
        std::memcpy(&w, code_.data() + at, 4);
        w = (w & 0xFF800000u) | (((target - at) / 4) & 0x7FFFFF);
        std::memcpy(code_.data() + at, &w, 4);
    }
    // A variable reference with its scope in the field: globals, locals, self, arguments.
    uint32_t Ref(uint32_t* field) {
        static constexpr int16_t kScopes[] = {-5, -7, -1, -13, -6, -2, -4, -3};
        *field = uint16_t(kScopes[Next() % 8]);
        const uint32_t id = int16_t(*field) == -13 ? Next() % 4 : 100000 + Next() % 8;
        return 0xA0000000u | id;
    }
    static uint32_t TypeCode(char t) { return t == 'i' ? 2 : t == 'd' ? 0 : t == 'b' ? 4 : 5; }
    // What an operator leaves when it succeeds; after a refusal the run ends, so the model no longer matters.
    static char OperatorResult(uint8_t opcode, char l, char r) {
        if (l == 'v' || r == 'v') return 'v';
        if (opcode >= 0x0E && opcode <= 0x10 && l == 'b' && r == 'b') return 'b';
        return l == 'i' && r == 'i' ? 'i' : 'd';
    }
    bool Top(char t) const { return !types_.empty() && types_.back() == t; }
    void Step() {
        const uint8_t op = Next() % 16;
        uint32_t field = 0;
        switch (op) {
            case 0:  // pushi
                Put(0x84020000u | Next());
                types_.push_back('i');
                break;
            case 1:  // push.d
                Put(0xC0000000u);
                Put(Next());
                Put(0);
                types_.push_back('d');
                break;
            case 2: {  // push.v
                const uint32_t ref = Ref(&field);
                Put(0xC0050000u | field);
                Put(ref);
                types_.push_back('v');
                break;
            }
            case 3: {  // pop.v.i, pop.v.v; on an empty model it runs into the bottom
                const char top = types_.empty() ? 'v' : types_.back();
                if (top != 'i' && top != 'v') break;
                const uint32_t ref = Ref(&field);
                Put((top == 'i' ? 0x45250000u : 0x45550000u) | field);
                Put(ref);
                if (!types_.empty()) types_.pop_back();
                break;
            }
            case 4:  // conv.i.v
                if (Top('i')) {
                    Put(0x07520000u);
                    types_.back() = 'v';
                }
                break;
            case 5:  // an arithmetic, bitwise or shift operator on the two top items, whatever they are
                if (types_.size() >= 2) {
                    static constexpr uint8_t kOps[] = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x13, 0x14};
                    const uint8_t opcode = kOps[Next() % sizeof kOps];
                    const char r = types_.back(), l = types_[types_.size() - 2];
                    Put(uint32_t(opcode) << 24 | TypeCode(l) << 20 | TypeCode(r) << 16 | (Next() & 1 ? 0x8000u : 0));
                    types_.pop_back();
                    types_.back() = OperatorResult(opcode, l, r);
                }
                break;
            case 6:  // neg, not or conv of the top item
                if (!types_.empty()) {
                    const char t = types_.back();
                    const uint8_t choice = Next() % 3;
                    if (choice < 2) {
                        Put(uint32_t(0x11 + choice) << 24 | TypeCode(t) << 16);
                    } else {
                        const char target = "idvb"[Next() % 4];
                        Put(0x07000000u | TypeCode(target) << 20 | TypeCode(t) << 16);
                        types_.back() = target;
                    }
                }
                break;
            case 7:  // set of two values
                if (types_.size() >= 2 && types_[types_.size() - 1] == 'v' && types_[types_.size() - 2] == 'v') {
                    Put(0x15550000u | uint32_t(1 + Next() % 6) << 8);
                    types_.pop_back();
                    types_.back() = 'b';
                }
                break;
            case 8:  // bt or bf forward
                if (Top('b') || Top('i')) {
                    forward_.push_back(uint32_t(code_.size()));
                    Put(Next() & 1 ? 0xB7000000u : 0xB8000000u);
                    // Every branch goes to the end, so only the untaken path continues the model.
                    types_.pop_back();
                }
                break;
            case 9:  // popz
                if (types_.empty() || Top('v')) {
                    Put(0x9E050000u);
                    if (!types_.empty()) types_.pop_back();
                } else if (Top('i') || Top('b')) {
                    Put(0x9E020000u);
                    types_.pop_back();
                }
                break;
            case 10:  // dup.v
                if (Top('v')) {
                    Put(0x86050000u);
                    types_.push_back('v');
                }
                break;
            case 11:  // a call of a script that does not exist, or the array-index check
                if (Next() & 1) {
                    Put(0xD9020000u);
                    Put(100000 + Next() % 3);
                    types_.push_back('v');
                } else {
                    Put(0xFF0FFFFFu);
                }
                break;
            case 12:  // a with-block over a target that names nothing live
                Put(0xC00F0000u | uint16_t(int16_t(-4 - Next() % 3)));
                Put(0xBA000000u | 1);  // to its popenv
                Put(0xBB000000u);
                break;
            case 13:  // ret.v, or exit
                if (Top('v') && (Next() & 1)) {
                    Put(0x9C050000u);
                    types_.pop_back();
                } else if (Next() & 1) {
                    Put(0x9D020000u);
                }
                break;
            case 14:  // swap of two values
                if (types_.size() >= 2 && types_[types_.size() - 1] == 'v' && types_[types_.size() - 2] == 'v') {
                    Put(0x455F0004u);
                }
                break;
            default:  // push.e
                Put(0xC00F0000u | Next());
                types_.push_back('i');
                break;
        }
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    std::vector<uint8_t> code_;
    std::vector<char> types_;
    std::vector<uint32_t> forward_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        RunnerHeadless = true;
        LaunchedGameMode = true;
        CompiledCodeMode = false;
        VM_InstallHooks();
        return true;
    }();
    (void)started;
    const std::vector<uint8_t> built = Generator(data, size).Build();
    // A block of its exact size, so that a read past its end is a report.
    const std::unique_ptr<uint8_t[]> bytecode(new uint8_t[built.size() + (built.empty() ? 1 : 0)]);
    if (!built.empty()) std::memcpy(bytecode.get(), built.data(), built.size());
    CCode code(-1, 0);
    code.name = "fuzz";
    code.codeBuffer = new VMBuffer(bytecode.get(), int32_t(built.size()), false);
    RValue result;
    RValue_SetUndefined(&result);
    Code_Execute(nullptr, nullptr, &code, &result, 0);
    RValue_FreeIfNeeded(&result);
    Error_ResetState();
    return 0;
}

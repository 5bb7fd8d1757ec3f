// core/vm_verify.cpp: the load-time check of a code block's stack types over every path of its instructions.
#include "core/vm_verify.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/vm_buffer.h"

namespace {

// Stack item kinds: the type codes 0..6 of the items themselves, and a with-block's record.
constexpr uint8_t kWith = 16;
// The stack level a try hook recorded: nothing below it may be popped until the unhook, since a
// handler resumes with the stack as it was there. It takes no bytes at run time.
constexpr uint8_t kTryLevel = 17;
constexpr uint8_t kNone = 0xFF;  // an operator whose operand types do not combine

constexpr int32_t kScopeObject = -9;
constexpr int32_t kScopeObjectKey = -10;
constexpr int32_t kScopeEnclosing = -12;

struct Item {
    uint8_t type;
    bool known;     // a constant integer (a try hook's handler offset is one)
    int32_t value;
};

const char* TypeName(uint8_t t) {
    static const char* const kNames[] = {"d", "f", "i", "l", "b", "v", "s"};
    if (t < 7) return kNames[t];
    return t == kWith ? "with-record" : t == kTryLevel ? "a try block's level" : "none";
}

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// A 4-byte integer and a 4-byte truth value are the same item to every handler.
bool Matches(uint8_t expected, uint8_t held) {
    const auto fold = [](uint8_t t) { return t == kVMTypeBool ? uint8_t(kVMTypeInt) : t; };
    return fold(expected) == fold(held);
}

bool IsNumber(uint8_t t) { return t == kVMTypeDouble || t == kVMTypeInt || t == kVMTypeLong; }

// The item a typed operator leaves, mirroring the handlers' promotions; kNone where they refuse the pair.
uint8_t ArithResult(int index, uint8_t l, uint8_t r) {
    const bool nums = IsNumber(l) && IsNumber(r);
    const bool anyReal = l == kVMTypeDouble || r == kVMTypeDouble;
    const bool narrow = l == kVMTypeInt && r == kVMTypeInt;
    const uint8_t general = anyReal ? kVMTypeDouble : narrow ? kVMTypeInt : kVMTypeLong;
    switch (index) {
        case 8:  // mul
            if (nums) return general;
            if (r == kVMTypeString && (l == kVMTypeDouble || l == kVMTypeInt)) return kVMTypeString;
            return kNone;
        case 9:   // div
        case 13:  // sub
            return nums ? general : kNone;
        case 12:  // add
            if (nums) return general;
            return l == kVMTypeString && r == kVMTypeString ? kVMTypeString : kNone;
        case 10:  // rem
            if (!nums) return kNone;
            if (l == kVMTypeDouble) return r == kVMTypeLong ? kVMTypeLong : kVMTypeDouble;
            if (r == kVMTypeDouble) return kVMTypeDouble;
            return narrow ? kVMTypeInt : kVMTypeLong;
        case 11:  // mod
            return nums ? general : kNone;
        case 14:  // and
        case 15:  // or
        case 16:  // xor
            if (nums) return general;
            if (index != 16 && ((l == kVMTypeDouble && r == kVMTypeBool) || (l == kVMTypeBool && r == kVMTypeDouble))) {
                return kVMTypeDouble;
            }
            return l == kVMTypeBool && r == kVMTypeBool ? kVMTypeBool : kNone;
        case 19:  // shl
        case 20:  // shr
            if (!nums) return kNone;
            if (l == kVMTypeInt && r != kVMTypeLong) return r == kVMTypeInt ? kVMTypeInt : kVMTypeDouble;
            return anyReal ? kVMTypeDouble : kVMTypeLong;
        default:
            return kNone;
    }
}

// Whether an operator's mode selects the script-object form, which takes any typed operands and
// leaves a value.
bool ObjectForm(int index, int mode) {
    if (mode == 0) return false;
    switch (index) {
        case 12: return mode == 1 || mode == 2;
        case 13: case 8: case 9: case 11: return mode == 1;
        case 14: case 15: case 16: case 19: case 20: return true;
        default: return false;
    }
}

// A path's stack as a chain of nodes from its top down. A push makes one node and a pop follows the
// link, so paths that share items share their nodes: the check keeps one node per item an
// instruction makes, and paths that meet compare only the items above those they share.
struct Node {
    Item item;
    int32_t below;    // the node under it, kEmpty at the frame's bottom
    uint32_t height;  // items up to and including this one
};
using State = int32_t;  // the top node
constexpr State kEmpty = -1;

class Checker {
public:
    Checker(const uint8_t* code, int32_t size, int32_t tryHookId, int32_t tryUnhookId, std::string* why)
        : code_(code), tryHookId_(tryHookId), tryUnhookId_(tryUnhookId), why_(why) {
        const int32_t words = size < 0 ? 0 : size / 4;
        ordinal_.assign(size_t(words) + 1, -1);
        int32_t at = 0;
        while (at + 4 <= words * 4) {
            const int len = VM_InstructionLength(WordAt(code + at));
            if (at + len > words * 4) break;
            ordinal_[size_t(at / 4)] = int32_t(offsets_.size());
            offsets_.push_back(at);
            at += len;
        }
        end_ = at;
        states_.assign(offsets_.size(), kEmpty);
        seen_.assign(offsets_.size(), false);
        budget_ = int64_t(offsets_.size()) * kWorkPerInstruction + kWorkBase;
    }

    // Layouts for a stop at offset `at` (see VM_StackLayoutsAt); false when the block does not check.
    bool Layouts(int32_t entry, int32_t at, std::vector<std::vector<uint8_t>>* out) {
        if (!Run(&entry, 1)) return false;
        if (at < 0) {
            if (endSeen_) Add(endState_, Height(endState_), out);
            return true;
        }
        if (at > end_ || (at & 3) || ordinal_[size_t(at / 4)] < 0) return false;
        const int32_t n = ordinal_[size_t(at / 4)];
        if (!seen_[size_t(n)]) return false;
        const State before = states_[size_t(n)];
        probe_ = true;
        low_ = Height(before);
        const bool stepped = Step(n);
        probe_ = false;
        std::vector<std::vector<uint8_t>> layouts;
        Add(before, Height(before), &layouts);
        if (stepped) {
            for (const State s : captured_) Add(s, Height(s), &layouts);
        }
        Add(before, low_, &layouts);
        *out = std::move(layouts);
        return true;
    }

    bool Run(const int32_t* entries, int entryCount) {
        for (int k = 0; k < entryCount; ++k) {
            if (!Seed(entries[k], kEmpty, entries[k])) return false;
        }
        while (!work_.empty()) {
            const int32_t n = work_.back();
            work_.pop_back();
            if (!Step(n)) return false;
        }
        return true;
    }

private:
    // The work the check may do: nodes made and visited. Compiled code needs a few per
    // instruction; past this a block is refused rather than checked at any cost.
    static constexpr int64_t kWorkPerInstruction = 64;
    static constexpr int64_t kWorkBase = int64_t(1) << 20;

    bool Fail(int32_t at, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        char where[64];
        std::snprintf(where, sizeof where, "at offset %d: ", at);
        *why_ = std::string(where) + text;
        return false;
    }
    bool OverBudget(int32_t at) { return spent_ > budget_ && !Fail(at, "too many stack items to check"); }

    size_t Height(State s) const { return s == kEmpty ? 0 : nodes_[size_t(s)].height; }
    const Item& Top(State s) const { return nodes_[size_t(s)].item; }
    State Below(State s) const { return nodes_[size_t(s)].below; }
    State Push(State s, const Item& item) {
        ++spent_;
        nodes_.push_back({item, s, uint32_t(Height(s) + 1)});
        return State(nodes_.size() - 1);
    }

    // The items of a state, bottom first.
    std::vector<Item> Items(State s) {
        std::vector<Item> items(Height(s));
        spent_ += int64_t(items.size());
        for (size_t i = items.size(); i > 0; --i, s = Below(s)) items[i - 1] = Top(s);
        return items;
    }
    // The first `count` items as a layout, once; a try block's level takes no bytes and is left out.
    std::vector<uint8_t> Layout(State s, size_t count) {
        std::vector<uint8_t> types;
        const std::vector<Item> items = Items(s);
        for (size_t i = 0; i < count && i < items.size(); ++i) {
            if (items[i].type != kTryLevel) types.push_back(items[i].type);
        }
        return types;
    }
    void Add(State s, size_t count, std::vector<std::vector<uint8_t>>* layouts) {
        std::vector<uint8_t> types = Layout(s, count);
        for (const auto& l : *layouts) {
            if (l == types) return;
        }
        layouts->push_back(std::move(types));
    }
    void Popped(State s) { low_ = std::min(low_, Height(s)); }

    // Records the items a path brings to an offset; a different set already there refuses the block.
    bool Seed(int64_t target, State state, int32_t from) {
        if (probe_) {
            captured_.push_back(state);
            return true;
        }
        if (target == end_) return ReachEnd(state);
        if (target < 0 || target > end_ || (target & 3) || ordinal_[size_t(target / 4)] < 0) {
            return Fail(from, "a branch to %lld, which is no instruction", static_cast<long long>(target));
        }
        const int32_t n = ordinal_[size_t(target / 4)];
        if (!seen_[size_t(n)]) {
            seen_[size_t(n)] = true;
            states_[size_t(n)] = state;
            work_.push_back(n);
            return true;
        }
        return Meet(n, state, int32_t(target));
    }

    bool Meet(int32_t n, State incoming, int32_t at) {
        const State old = states_[size_t(n)];
        if (old == incoming) return true;
        if (Height(old) != Height(incoming)) {
            return Fail(at, "paths meet with %zu and %zu stack items", Height(old), Height(incoming));
        }
        // Down to the first node both share; the lowest disagreement is the one reported.
        std::vector<Item> above;
        bool changed = false;
        size_t bad = 0;
        uint8_t badOld = 0, badNew = 0;
        State a = old, b = incoming;
        for (size_t k = 1; a != b; ++k, a = Below(a), b = Below(b)) {
            ++spent_;
            Item item = Top(a);
            const Item& other = Top(b);
            if (!Matches(item.type, other.type)) {
                bad = k;
                badOld = item.type;
                badNew = other.type;
            }
            if (item.known && (!other.known || other.value != item.value)) {
                item.known = false;
                changed = true;
            }
            above.push_back(item);
        }
        if (bad) return Fail(at, "paths meet with %s and %s in stack item %zu", TypeName(badOld), TypeName(badNew), bad);
        if (changed) {
            State s = a;
            for (size_t i = above.size(); i > 0; --i) s = Push(s, above[i - 1]);
            states_[size_t(n)] = s;
            work_.push_back(n);
        }
        return !OverBudget(at);
    }

    // Every path that leaves the block by its end brings the same items, so that what a run
    // leaves there has one layout.
    bool ReachEnd(State state) {
        if (!endSeen_) {
            endSeen_ = true;
            endState_ = state;
            endLayout_ = Layout(state, Height(state));
            return !OverBudget(end_);
        }
        if (state == endState_) return true;
        const std::vector<uint8_t> layout = Layout(state, Height(state));
        if (layout.size() != endLayout_.size()) {
            return Fail(end_, "paths meet with %zu and %zu stack items", endLayout_.size(), layout.size());
        }
        for (size_t i = 0; i < layout.size(); ++i) {
            if (!Matches(endLayout_[i], layout[i])) {
                return Fail(end_, "paths meet with %s and %s in stack item %zu", TypeName(endLayout_[i]), TypeName(layout[i]),
                            layout.size() - i);
            }
        }
        return !OverBudget(end_);
    }

    // Pops one item that must be of type t.
    bool Take(State& s, uint8_t t, int32_t at, const char* what, Item* out = nullptr) {
        if (s == kEmpty) return Fail(at, "%s pops past the frame", what);
        const Item top = Top(s);
        if (top.type == kTryLevel && t != kTryLevel) return Fail(at, "%s pops below the level of a try block", what);
        if (!Matches(t, top.type)) {
            return Fail(at, "%s expects %s on the stack, which holds %s", what, TypeName(t), TypeName(top.type));
        }
        if (out) *out = top;
        s = Below(s);
        Popped(s);
        return true;
    }
    void Put(State& s, uint8_t t, bool known = false, int32_t value = 0) { s = Push(s, Item{t, known, value}); }

    // The array index, the scope and the object operands a variable reference pops.
    bool TakeReference(State& s, uint32_t word, const uint8_t* operand, bool hasOperand, int32_t at, const char* what,
                       int32_t* scope) {
        *scope = VM_Field16(word);
        if (hasOperand) {
            const uint32_t ref = WordAt(operand);
            if (!(ref & 0x80000000u) && !Take(s, kVMTypeInt, at, what)) return false;
            if (!(ref & 0x20000000u)) {
                // A scope read off the stack is never an object scope: the handler refuses those.
                if (!Take(s, kVMTypeInt, at, what)) return false;
                *scope = 0;
            }
            if (ref & 0x40000000u) *scope += 100000;
        }
        if (*scope == kScopeObject) return Take(s, kVMTypeVariable, at, what);
        if (*scope == kScopeObjectKey) return Take(s, kVMTypeVariable, at, what) && Take(s, kVMTypeVariable, at, what);
        return true;
    }

    // The item of a stored value: the types `pop` can take.
    bool TakeStored(State& s, int type, int32_t at) {
        switch (type) {
            case kVMTypeDouble:
            case kVMTypeInt:
            case kVMTypeLong:
            case kVMTypeBool:
            case kVMTypeVariable:
            case kVMTypeString:
                return Take(s, uint8_t(type), at, "pop");
            default:
                return Fail(at, "pop cannot store type %d", type);
        }
    }

    // A typed operand of an operator: types without a stack item give nothing.
    bool TakeAny(State& s, int type, int32_t at, const char* what) {
        if (VM_StackItemSize(type) == 0) return true;
        return Take(s, uint8_t(type), at, what);
    }

    bool Dup(State& s, uint32_t word, int32_t at) {
        const int type = int((word >> 16) & 0xFF);
        if (type > kVMTypeString) return true;
        const int size = VM_StackItemSize(type);
        if (size == 0) return true;
        if ((word & 0xFF00) && !(word & 0x8000)) {
            if (type != kVMTypeVariable) return Fail(at, "dup swaps only values");
            const size_t n = word & 0xF, m = (word >> 4) & 0xF;
            if (Height(s) < n + m) return Fail(at, "dup pops past the frame");
            std::vector<Item> moved;
            State below = s;
            for (size_t i = 0; i < n + m; ++i, below = Below(below)) {
                if (Top(below).type != kVMTypeVariable) {
                    return Fail(at, "dup expects v on the stack, which holds %s", TypeName(Top(below).type));
                }
                moved.push_back(Item{kVMTypeVariable, false, 0});
            }
            // All are values: the kinds stay as they were, constants do not survive the move.
            for (size_t i = moved.size(); i > 0; --i) below = Push(below, moved[i - 1]);
            s = below;
            return true;
        }
        int64_t count = (word & 0x7FFF) + 1, down = 0;
        if (word & 0x8000) {
            down = int64_t(word & 0x7FFF) * size;
            count = 1;
        }
        const int64_t bytes = count * size;
        // The bytes skipped and the bytes copied must both be whole items.
        int64_t seen = 0;
        State i = s;
        for (; seen < down && i != kEmpty; i = Below(i)) {
            ++spent_;
            const uint8_t t = Top(i).type;
            if (t == kWith || t == kTryLevel) return Fail(at, "dup reaches past a %s", TypeName(t));
            seen += VM_StackItemSize(t);
        }
        if (seen != down) return Fail(at, "dup reaches into the middle of an item or past the frame");
        std::vector<Item> block;  // top first
        int64_t copied = 0;
        for (; copied < bytes && i != kEmpty; i = Below(i)) {
            ++spent_;
            const uint8_t t = Top(i).type;
            const bool fits = type == kVMTypeVariable ? t == kVMTypeVariable
                              : type == kVMTypeString ? t == kVMTypeString
                                                      : (t <= kVMTypeBool);
            if (!fits) return Fail(at, "dup.%s cannot copy %s", TypeName(uint8_t(type)), TypeName(t));
            copied += VM_StackItemSize(t);
            block.push_back(Top(i));
        }
        if (copied != bytes) return Fail(at, "dup reaches into the middle of an item or past the frame");
        for (size_t k = block.size(); k > 0; --k) s = Push(s, block[k - 1]);
        return true;
    }

    // `pop.e`: moves the top item below the d bytes under it, then drops h bytes.
    bool Swap(State& s, uint32_t word, int32_t at) {
        const int type = VM_SecondType(word);
        const int32_t d = int32_t(int8_t(word & 0xFF)) * 4;
        const int32_t h = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
        if (VM_StackItemSize(type) == 0) return Fail(at, "pop.e of a type with no stack item");
        Item moved;
        if (!Take(s, uint8_t(type), at, "pop.e", &moved)) return false;
        if (d < 0 || h < 0) return Fail(at, "pop.e with a negative distance");
        int32_t seen = 0;
        std::vector<Item> over;  // top first
        State i = s;
        for (; seen < d && i != kEmpty; i = Below(i)) {
            const uint8_t t = Top(i).type;
            if (t == kWith || t == kTryLevel) return Fail(at, "pop.e moves past a %s", TypeName(t));
            seen += VM_StackItemSize(t);
            over.push_back(Top(i));
        }
        if (seen != d) return Fail(at, "pop.e reaches into the middle of an item or past the frame");
        low_ = std::min(low_, Height(i));
        s = Push(i, moved);
        for (size_t k = over.size(); k > 0; --k) s = Push(s, over[k - 1]);
        int32_t dropped = 0;
        while (dropped < h && s != kEmpty) {
            const uint8_t t = Top(s).type;
            if (t == kVMTypeVariable || t == kVMTypeString || t == kWith || t == kTryLevel) return Fail(at, "pop.e drops a reference");
            dropped += VM_StackItemSize(t);
            s = Below(s);
            Popped(s);
        }
        if (dropped != h) return Fail(at, "pop.e drops into the middle of an item or past the frame");
        return true;
    }

    // The innermost try block ends (in its body or its handler): its level goes.
    void EndTryBlock(State& s) {
        std::vector<Item> above;  // top first
        State i = s;
        for (; i != kEmpty && Top(i).type != kTryLevel; i = Below(i)) {
            ++spent_;
            above.push_back(Top(i));
        }
        if (i == kEmpty) return;
        i = Below(i);
        low_ = std::min(low_, Height(i));
        for (size_t k = above.size(); k > 0; --k) i = Push(i, above[k - 1]);
        s = i;
    }

    bool Step(int32_t n) {
        const int32_t at = offsets_[size_t(n)];
        const uint32_t word = WordAt(code_ + at);
        const uint8_t* operand = code_ + at + 4;
        const int32_t next = at + VM_InstructionLength(word);
        const uint8_t opcode = VM_OpcodeByte(word);
        const int index = VM_HandlerIndex(word);
        const int first = VM_FirstType(word), second = VM_SecondType(word);
        const int mode = int((word >> 8) & 0xF);
        const bool hasOperand = (word & kVMOperandBit) != 0;
        State s = states_[size_t(n)];
        const int64_t branch = int64_t(at) + int64_t(VM_BranchWords(word)) * 4;
        bool fallThrough = true;

        switch (opcode) {
            case 0xC0: {  // push
                int32_t scope;
                switch (first) {
                    case kVMTypeDouble: case kVMTypeFloat: case kVMTypeLong: case kVMTypeBool:
                        Put(s, uint8_t(first));
                        break;
                    case kVMTypeInt:
                        Put(s, kVMTypeInt, true, int32_t(WordAt(operand)));
                        break;
                    case kVMTypeError:
                        Put(s, kVMTypeInt, true, VM_Field16(word));
                        break;
                    case kVMTypeString:
                    case kVMTypeDebugString:
                        Put(s, kVMTypeString);
                        break;
                    case kVMTypeVariable:
                        if (!TakeReference(s, word, operand, true, at, "push", &scope)) return false;
                        Put(s, kVMTypeVariable);
                        break;
                    default:
                        break;
                }
                break;
            }
            case 0x80: {  // pushv
                int32_t scope;
                if (!TakeReference(s, word, operand, false, at, "pushv", &scope)) return false;
                Put(s, kVMTypeVariable);
                break;
            }
            case 0xC1: case 0xC2: case 0xC3:  // push.l, push.g, push.b
                if (first != kVMTypeVariable) return Fail(at, "push.%c needs a variable reference", "lgb"[opcode - 0xC1]);
                Put(s, kVMTypeVariable);
                break;
            case 0x84:  // push.i
                Put(s, kVMTypeInt, true, VM_Field16(word));
                break;
            case 0x05: case 0x45: {  // popv, pop
                if (first == kVMTypeError) {
                    if (!Swap(s, word, at)) return false;
                    break;
                }
                if (first != kVMTypeInt && first != kVMTypeVariable) return Fail(at, "pop of type %d", first);
                if (first == kVMTypeInt && !TakeStored(s, second, at)) return false;
                int32_t scope;
                if (!TakeReference(s, word, operand, hasOperand, at, "pop", &scope)) return false;
                if (first == kVMTypeVariable) {
                    if (second == kVMTypeUndefined && scope == kScopeEnclosing) break;
                    if (second == kVMTypeDelete) {
                        Put(s, kVMTypeVariable);
                        break;
                    }
                    if (!TakeStored(s, second, at)) return false;
                }
                break;
            }
            case 0x86:  // dup
                if (!Dup(s, word, at)) return false;
                break;
            case 0x07: {  // conv
                if (mode & 3) {
                    if (!TakeAny(s, first, at, "conv")) return false;
                    Put(s, (mode & 1) ? kVMTypeBool : kVMTypeVariable);
                    break;
                }
                if (VM_StackItemSize(first) == 0 || VM_StackItemSize(second) == 0) return Fail(at, "conv between types %d and %d", first, second);
                Item from;
                if (!Take(s, uint8_t(first), at, "conv", &from)) return false;
                const bool keep = from.known && second == kVMTypeVariable;
                Put(s, uint8_t(second), keep, from.value);
                break;
            }
            case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
            case 0x10: case 0x13: case 0x14: {
                static const char* const kNames[] = {"mul", "div", "rem", "mod", "add", "sub", "and", "or", "xor", "", "", "shl", "shr"};
                const char* name = kNames[index - 8];
                if (index != 10 && ObjectForm(index, mode)) {
                    if (!TakeAny(s, first, at, name) || !TakeAny(s, second, at, name)) return false;
                    Put(s, kVMTypeVariable);
                    break;
                }
                // The handler takes each operand that has an item. A pair no operator takes is the
                // handler's error when it runs, and that ends the run: nothing follows on this path.
                if (!TakeAny(s, first, at, name) || !TakeAny(s, second, at, name)) return false;
                if (VM_StackItemSize(first) == 0 || VM_StackItemSize(second) == 0) {
                    fallThrough = false;
                    break;
                }
                if (first == kVMTypeVariable || second == kVMTypeVariable) {
                    Put(s, kVMTypeVariable);
                    break;
                }
                const uint8_t result = ArithResult(index, uint8_t(second), uint8_t(first));
                if (result == kNone) {
                    fallThrough = false;
                    break;
                }
                Put(s, result);
                break;
            }
            case 0x11: case 0x12: {  // neg, not
                const char* name = index == 17 ? "neg" : "not";
                if (mode == 1 || mode == 2) {
                    if (!TakeAny(s, first, at, name)) return false;
                    Put(s, index == 18 && mode == 1 ? kVMTypeBool : kVMTypeVariable);
                    break;
                }
                if (VM_StackItemSize(first) == 0) return Fail(at, "%s of type %d", name, first);
                if (!Take(s, uint8_t(first), at, name)) return false;
                Put(s, uint8_t(first));
                break;
            }
            case 0x15: {  // set
                if (mode > 6) {
                    if (!TakeAny(s, first, at, "set") || !TakeAny(s, second, at, "set")) return false;
                } else {
                    if (VM_StackItemSize(first) == 0 || VM_StackItemSize(second) == 0) return Fail(at, "set of types %d and %d", second, first);
                    if (!Take(s, uint8_t(first), at, "set") || !Take(s, uint8_t(second), at, "set")) return false;
                }
                Put(s, kVMTypeBool);
                break;
            }
            case 0x99: case 0xD9: {  // call
                const int argc = int(word & 0xFFFF);
                const bool byValue = opcode == 0x99;
                if (byValue ? first != kVMTypeVariable : first != kVMTypeInt) return Fail(at, "call of type %d", first);
                if (byValue && (!Take(s, kVMTypeVariable, at, "call") || !Take(s, kVMTypeVariable, at, "call"))) return false;
                std::vector<Item> args;
                for (int k = 0; k < argc; ++k) {
                    Item a;
                    if (!Take(s, kVMTypeVariable, at, "call", &a)) return false;
                    if (k < 2) args.push_back(a);
                }
                const int32_t id = byValue ? -1 : int32_t(WordAt(operand));
                if (id >= 0 && id == tryUnhookId_) EndTryBlock(s);
                // The hook takes its handlers from the first two arguments however many it is given.
                if (id >= 0 && id == tryHookId_ && argc >= 2) {
                    // The handlers run with the stack as it is after the call, the exception in
                    // the result's place; the level stays until they unhook.
                    Put(s, kTryLevel);
                    State handler = s;
                    Put(handler, kVMTypeVariable);
                    for (const Item& a : args) {
                        if (!a.known) return Fail(at, "a try handler whose offset is no constant");
                        if (a.value != -1 && !Seed(a.value, handler, at)) return false;
                    }
                }
                Put(s, kVMTypeVariable);
                break;
            }
            case 0x9C: {  // ret
                const int type = int((word >> 16) & 0xFF);
                if (type != kVMTypeError) {
                    if (type > kVMTypeString || VM_StackItemSize(type) == 0) return Fail(at, "ret of type %d", type);
                    if (!Take(s, uint8_t(type), at, "ret")) return false;
                }
                fallThrough = false;
                break;
            }
            case 0x9D:  // exit
                fallThrough = false;
                break;
            case 0x9E: case 0x9F:  // popz (0x9F in renumbered older code)
                if (!TakeAny(s, first, at, "popz")) return false;
                break;
            case 0xFF:  // break
                if ((word & 0xFFFF) == 0xFFFF && (s == kEmpty || Top(s).type != kVMTypeInt)) {
                    return Fail(at, "the index check expects i on the stack");
                }
                break;
            case 0xB6:  // b
                if (!Seed(branch, s, at)) return false;
                fallThrough = false;
                break;
            case 0xB7: case 0xB8:  // bt, bf
                if (s == kEmpty) return Fail(at, "a branch pops past the frame");
                if (Top(s).type != kVMTypeInt && Top(s).type != kVMTypeBool) {
                    return Fail(at, "a branch expects a truth value on the stack, which holds %s", TypeName(Top(s).type));
                }
                s = Below(s);
                Popped(s);
                if (!Seed(branch, s, at)) return false;
                break;
            case 0xBA:  // pushenv
                if (word & 0x800000) {
                    if (!Take(s, kVMTypeVariable, at, "pushenv")) return false;
                } else if (!Take(s, kVMTypeInt, at, "pushenv")) {
                    return false;
                }
                Put(s, kWith);
                if (!Seed(branch, s, at)) return false;
                break;
            case 0xBB:  // popenv
                if (!Take(s, kWith, at, "popenv")) return false;
                if (((word >> 16) & 0xFF) != 0xF0) {
                    State body = s;
                    Put(body, kWith);
                    if (!Seed(branch, body, at)) return false;
                }
                break;
            default:
                return Fail(at, "an unknown opcode 0x%02X", opcode);
        }
        if (OverBudget(at)) return false;
        return !fallThrough || Seed(next, s, at);
    }

    const uint8_t* code_;
    int32_t tryHookId_;
    int32_t tryUnhookId_;
    std::string* why_;
    std::vector<int32_t> ordinal_;  // by word, -1 inside operands
    std::vector<int32_t> offsets_;
    std::vector<Node> nodes_;
    std::vector<State> states_;
    std::vector<bool> seen_;
    std::vector<int32_t> work_;
    int32_t end_ = 0;
    bool endSeen_ = false;
    State endState_ = kEmpty;
    std::vector<uint8_t> endLayout_;
    int64_t spent_ = 0;
    int64_t budget_ = 0;
    // Layout mode: the states a probed step passes on, and the fewest items the step left in place.
    bool probe_ = false;
    std::vector<State> captured_;
    size_t low_ = 0;
};

}  // namespace

bool VM_VerifyBlock(const uint8_t* code, int32_t size, const int32_t* entries, int entryCount, int32_t tryHookId,
                    int32_t tryUnhookId, std::string* why) {
    std::string ignored;
    Checker checker(code, size, tryHookId, tryUnhookId, why ? why : &ignored);
    return checker.Run(entries, entryCount);
}

std::vector<std::vector<uint8_t>> VM_StackLayoutsAt(const uint8_t* code, int32_t size, int32_t entry, int32_t tryHookId,
                                                    int32_t tryUnhookId, int32_t at) {
    std::string why;
    Checker checker(code, size, tryHookId, tryUnhookId, &why);
    std::vector<std::vector<uint8_t>> layouts;
    if (!checker.Layouts(entry, at, &layouts)) layouts.clear();
    return layouts;
}

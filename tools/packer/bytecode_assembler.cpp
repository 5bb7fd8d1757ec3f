// tools/packer/bytecode_assembler.cpp: turns assembler text into a code entry's bytecode and its variable and function references.
#include "tools/packer/bytecode_assembler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Instruction matches name against the text before the mnemonic's first dot, and byte becomes the
// top eight bits of the instruction word. A Branch row takes a label instead of type letters and
// is completed later by Finish.
struct Op {
    const char* name;
    uint8_t byte;
    enum Form : uint8_t { TwoType, OneType, Branch } form;
};

// Opcode bytes in the newer numbering.
constexpr Op kOps[] = {
    {"conv", 0x07, Op::TwoType}, {"mul", 0x08, Op::TwoType},   {"div", 0x09, Op::TwoType},  {"rem", 0x0A, Op::TwoType},
    {"mod", 0x0B, Op::TwoType},  {"add", 0x0C, Op::TwoType},   {"sub", 0x0D, Op::TwoType},  {"and", 0x0E, Op::TwoType},
    {"or", 0x0F, Op::TwoType},   {"xor", 0x10, Op::TwoType},   {"neg", 0x11, Op::TwoType},  {"not", 0x12, Op::TwoType},
    {"shl", 0x13, Op::TwoType},  {"shr", 0x14, Op::TwoType},   {"set", 0x15, Op::TwoType},  {"pop", 0x45, Op::TwoType},
    {"dup", 0x86, Op::OneType},  {"ret", 0x9C, Op::OneType},   {"exit", 0x9D, Op::OneType}, {"popz", 0x9E, Op::OneType},
    {"b", 0xB6, Op::Branch},     {"bt", 0xB7, Op::Branch},     {"bf", 0xB8, Op::Branch},    {"pushenv", 0xBA, Op::Branch},
    {"popenv", 0xBB, Op::Branch}, {"push", 0xC0, Op::OneType}, {"call", 0xD9, Op::OneType}, {"break", 0xFF, Op::OneType},
};

// A letter's position in kLetters is its code, so d gives 0, i gives 2 and s gives 6. strchr also
// finds the terminating zero, so without the test on c a null character would come back as 7.
// Callers treat -1 as an error.
int TypeCode(char c) {
    static constexpr char kLetters[] = "dfilbvs";
    if (const char* at = std::strchr(kLetters, c); at && c) return int(at - kLetters);
    if (c == 'e') return 15;
    if (c == 'u') return 9;
    if (c == '~') return 8;
    return -1;
}

// Works in two passes. Line is fed the source in order and appends words to out_, noting label
// offsets and branches as it goes; Finish, called once after the last line, patches the branches
// and hands the result over. Positions are byte offsets into out_.bytecode, and each instruction
// is a multiple of four bytes long. After a false return, why holds the message.
class Assembler {
public:
    // Copies the whole entry so that its other fields survive, then empties the three lists that
    // assembly rebuilds. The strings list is borrowed and must outlive the assembler.
    Assembler(FormCode* code, std::vector<std::string>* strings) : strings_(strings) { out_ = *code; out_.bytecode.clear(); out_.variables.clear(); out_.functions.clear(); }

    bool Line(std::string_view line, int number) {
        line_ = number;
        // A semicolon starts a comment unless a quote comes before it, so push.s "a;b" stays
        // whole. With no quote, find gives npos, which is greater than any position.
        if (size_t semi = line.find(';'); semi != std::string_view::npos && line.find('"') > semi) line = line.substr(0, semi);
        std::vector<std::string> words = Split(line);
        if (words.empty()) return true;
        // A label may stand alone or in front of an instruction on the same line. It records the
        // offset where the next word will go; a repeated label overwrites the earlier one, and
        // every branch to it then uses the last.
        if (words[0].back() == ':') {
            labels_[words[0].substr(0, words[0].size() - 1)] = uint32_t(out_.bytecode.size());
            words.erase(words.begin());
            if (words.empty()) return true;
        }
        return Instruction(words);
    }

    // Runs after all lines because a branch may name a label defined further down. The caller's
    // entry is written only once every label has resolved.
    bool Finish(FormCode* code) {
        for (const auto& [at, label] : fixups_) {
            auto found = labels_.find(label.first);
            if (found == labels_.end()) return Fail("unknown label " + label.first, label.second);
            // The distance counts 4-byte words from the branch's own start: a branch at 8 to a
            // label at 20 gives 3. Widening to 64 bits first lets a backward jump go negative
            // instead of wrapping.
            const int64_t words = (int64_t(found->second) - int64_t(at)) / 4;
            uint32_t word = Read(at);
            // The mask keeps the opcode and bit 23, which marks pushenv.object, and replaces the
            // low 23 bits. A distance of -3 is stored as 0x7FFFFD.
            word = (word & 0xFF800000u) | (uint32_t(words) & 0x7FFFFFu);
            Write(at, word);
        }
        *code = out_;
        return true;
    }

    std::string why;

private:
    // A quote at the start of a word makes everything up to the next quote one word, spaces and
    // both quotes included. There are no escapes. Words are never empty, which lets Line call
    // back() on the first one.
    static std::vector<std::string> Split(std::string_view line) {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i >= line.size()) break;
            size_t j = i;
            if (line[i] == '"') {
                j = line.find('"', i + 1);
                // An unclosed quote takes the rest of the line; PushOperand rejects such text when
                // it finds no closing quote.
                j = j == std::string_view::npos ? line.size() : j + 1;
            } else {
                while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            }
            words.emplace_back(line.substr(i, j - i));
            i = j;
        }
        return words;
    }

    // Returns false so that callers can report and leave in one statement. Zero means the current
    // line; Finish passes the branch's own line, since line_ has reached the end of the text by
    // then.
    bool Fail(const std::string& what, int number = 0) {
        why = "line " + std::to_string(number ? number : line_) + ": " + what;
        return false;
    }

    uint32_t Read(uint32_t at) const {
        uint32_t w;
        std::memcpy(&w, out_.bytecode.data() + at, 4);
        return w;
    }
    void Write(uint32_t at, uint32_t w) { std::memcpy(out_.bytecode.data() + at, &w, 4); }
    // The pointer is taken after resize, which may move the buffer. This is also why the class
    // keeps offsets, not pointers, to earlier words.
    void Put32(uint32_t w) {
        const size_t at = out_.bytecode.size();
        out_.bytecode.resize(at + 4);
        std::memcpy(out_.bytecode.data() + at, &w, 4);
    }
    // The low half goes first.
    void Put64(uint64_t w) {
        Put32(uint32_t(w));
        Put32(uint32_t(w >> 32));
    }

    // The whole text must be a number: decimal or 0x hex, with an optional leading minus, so -0x10
    // gives -16. On failure out is left untouched.
    static bool Integer(const std::string& text, int64_t* out) {
        const char* first = text.c_str();
        const char* last = first + text.size();
        int base = 10;
        bool negative = false;
        if (*first == '-') {
            negative = true;
            ++first;
        }
        if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
            first += 2;
            base = 16;
        }
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(first, last, v, base);
        // The last test rejects an empty text and a lone minus; end != last rejects trailing
        // characters such as the x in 12x.
        if (ec != std::errc() || end != last || first == last) return false;
        *out = negative ? -int64_t(v) : int64_t(v);
        return true;
    }

    // SCOPE.NAME[] into a reference word; the place joins the code's variables unless it is an argument.
    bool Variable(const std::string& text, uint32_t instructionAt, uint32_t* word, int32_t* field) {
        std::string t = text;
        bool array = false;
        // The brackets come off before the name is checked, so self.[] fails for having an empty
        // name.
        if (t.size() > 2 && t.compare(t.size() - 2, 2, "[]") == 0) {
            array = true;
            t.resize(t.size() - 2);
        }
        // The first dot splits the text, so a name may itself contain dots.
        const size_t dot = t.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == t.size()) return Fail("variable " + text + " is not SCOPE.NAME");
        const std::string scope = t.substr(0, dot);
        std::string name = t.substr(dot + 1);
        static const std::map<std::string, int32_t> kScopes = {
            {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"builtin", -6}, {"local", -7},
            {"enclosing", -12}, {"arg", -13}};
        FormVariableKind kind = FormVariableKind::Instance;
        // Clear only for stack, which leaves bit 29 of the reference word unset and the field
        // zero.
        bool scopeInField = true;
        int64_t number = 0;
        if (scope == "stack") {
            scopeInField = false;
            *field = 0;
        } else if (auto found = kScopes.find(scope); found != kScopes.end()) {
            *field = found->second;
            if (found->second == -5) kind = FormVariableKind::Global;
            if (found->second == -7 || found->second == -12) kind = FormVariableKind::Local;
        } else if (Integer(scope, &number) && number >= INT16_MIN && number <= INT16_MAX) {
            *field = int32_t(number);
        } else if (Integer(scope, &number) && number >= 100000) {
            // Instance ids do not fit the field: it holds id - 100000 and bit 30 adds it back.
            *field = int32_t(number - 100000);
            // Id 100005 gives field 5 with bit 30 set; the largest id that fits is 132767.
            if (*field > INT16_MAX) return Fail("instance id " + scope + " is too large");
            *word |= 0x40000000u;
        } else {
            // Numbers from 32768 to 99999 also end here, being too large for the field and too
            // small for an instance id.
            return Fail("unknown scope " + scope);
        }
        *word |= (array ? 0 : 0x80000000u) | (scopeInField ? 0x20000000u : 0);
        // An argument is identified by number inside the reference word, so it returns before the
        // variable list is touched: arg.2 gives 0xA0000002.
        if (*field == -13) {
            int64_t k = 0;
            // Bits 15..8: the scopes to climb to the call whose argument it is.
            if (!Integer(name, &k) || k < 0 || k > 0xFFFF) return Fail("argument " + name + " is not a number");
            *word |= uint32_t(k);
            return true;
        }
        // A leading % marks a builtin whatever the scope; it is stripped, so the recorded name
        // lacks it.
        if (name[0] == '%') {
            name.erase(0, 1);
            kind = FormVariableKind::Builtin;
        }
        // The entry holds the offset of the instruction, not of the reference word four bytes
        // after it. Each use adds its own entry, repeats included.
        out_.variables.push_back({instructionAt, name, kind});
        return true;
    }

    // Special encodings are tried before the general one at the end, and each returns as soon as
    // it has written its words. The order matters where cases overlap, as with the two forms of
    // call.
    bool Instruction(const std::vector<std::string>& w) {
        const std::string& m = w[0];
        const uint32_t at = uint32_t(out_.bytecode.size());
        std::string base = m.substr(0, m.find('.'));
        std::vector<int> types;
        // The variable pushes' letters name their scopes, not types; with a number, push.l and
        // push.b push a long and a bool.
        const size_t dot = w.size() == 2 ? w[1].rfind('.') : std::string::npos;
        // Decides between a name and a number by the character after the last dot: local.x is a
        // name, while 1.5 and a plain 5 are not.
        const bool names = dot != std::string::npos && dot + 1 < w[1].size() && !std::isdigit(static_cast<unsigned char>(w[1][dot + 1]));
        const bool scopePush = (m == "push.l" || m == "push.g" || m == "push.b") && (names || m == "push.g");
        // Collects one code per suffix letter, so conv.i.v gives 2 and 5. A scope push starts at
        // npos and skips the loop, as its letter is no type. The word suffixes .leave and .object
        // become -2 and -3, values TypeCode cannot return.
        for (size_t d = scopePush ? std::string::npos : m.find('.'); d != std::string::npos; d = m.find('.', d + 1)) {
            if (d + 2 != m.size() && m[d + 2] != '.') {
                if (m.compare(d, std::string::npos, ".leave") == 0) {
                    types.push_back(-2);
                    break;
                }
                if (m.compare(d, std::string::npos, ".object") == 0) {
                    types.push_back(-3);
                    break;
                }
                return Fail("bad suffix in " + m);
            }
            const int t = TypeCode(m[d + 1]);
            if (t < 0) return Fail("bad type in " + m);
            types.push_back(t);
        }
        int64_t n = 0;
        if (base == "pushi") {
            if (w.size() != 2 || !Integer(w[1], &n) || n < INT16_MIN || n > INT16_MAX) return Fail("pushi takes a 16-bit number");
            // The type is fixed at 2 whatever suffix was written, and the number sits in the low
            // 16 bits: pushi -1 gives 0x8402FFFF.
            Put32(0x84000000u | (2u << 16) | (uint32_t(n) & 0xFFFF));
            return true;
        }
        if (scopePush) {
            const uint8_t byte = m == "push.l" ? 0xC1 : m == "push.g" ? 0xC2 : 0xC3;
            if (w.size() != 2) return Fail(m + " takes a variable");
            uint32_t ref = 0;
            int32_t field = 0;
            if (!Variable(w[1], at, &ref, &field)) return false;
            // For push.g global.x the field is -5, so the words are 0xC205FFFB and then the
            // reference 0xA0000000.
            Put32(uint32_t(byte) << 24 | 5u << 16 | (uint32_t(field) & 0xFFFF));
            Put32(ref);
            return true;
        }
        const Op* op = nullptr;
        for (const Op& o : kOps) {
            if (base == o.name) op = &o;
        }
        if (!op) return Fail("unknown instruction " + m);
        if (op->form == Op::Branch) {
            // This form has a fixed word and no target, so it must return before a fixup is
            // recorded.
            if (types.size() == 1 && types[0] == -2 && base == "popenv") {
                Put32(0xBBF00000u);
                return true;
            }
            if (w.size() != 2) return Fail(m + " takes a label");
            // The label may not exist yet, so the distance bits stay zero until Finish. The line
            // number is kept for its error message.
            fixups_.push_back({at, {w[1], line_}});
            const bool objectForm = types.size() == 1 && types[0] == -3 && base == "pushenv";
            Put32(uint32_t(op->byte) << 24 | (objectForm ? 0x800000u : 0));
            return true;
        }
        // `break` carries a type without an operand, so its word stays 4 bytes long.
        const int first = types.size() > 0 ? types[0] : op->byte == 0xFF ? 15 : 0;
        const int second = types.size() > 1 ? types[1] : 0;
        // The first letter fills the low type nibble and the second the high one: conv.i.v gives
        // 0x07520000.
        uint32_t word = uint32_t(op->byte) << 24 | uint32_t((second << 4) | first) << 16;
        if (op->byte == 0xC0) return PushOperand(w, word, first, at);
        if (op->byte == 0x45) {
            if (first == 15) {
                int64_t d = 0, h = 0;
                if (w.size() != 3 || !Integer(w[1], &d) || !Integer(w[2], &h)) return Fail("pop.e takes two word counts");
                // The second count goes into bits 15..8 and the first into bits 7..0: pop.e 5 3
                // gives 0x450F0305.
                Put32(word | (uint32_t(h & 0xFF) << 8) | uint32_t(d & 0xFF));
                return true;
            }
            if (w.size() != 2) return Fail(m + " takes a variable");
            uint32_t ref = 0;
            int32_t field = 0;
            if (!Variable(w[1], at, &ref, &field)) return false;
            Put32(word | (uint32_t(field) & 0xFFFF));
            Put32(ref);
            return true;
        }
        if (op->byte == 0x15) {
            static const std::map<std::string, uint32_t> kKinds = {{"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};
            // A number names any kind, the script-object comparisons (7 to 15) among them.
            auto kind = w.size() == 2 ? kKinds.find(w[1]) : kKinds.end();
            if (kind != kKinds.end()) {
                // The kind goes into bits 15..8, so set.v.v lt gives 0x15550100.
                Put32(word | kind->second << 8);
                return true;
            }
            if (w.size() != 2 || !Integer(w[1], &n) || n < 0 || n > 15)
                return Fail("set takes lt, le, eq, ne, ge, gt or a kind 0 to 15");
            Put32(word | uint32_t(n) << 8);
            return true;
        }
        // Must come before the named call below, which accepts every other type of call. The
        // opcode changes as well: call.v 2 gives 0x99050002.
        if (op->byte == 0xD9 && first == 5) {
            // The function value is on the stack: no operand.
            if (w.size() != 2 || !Integer(w[1], &n) || n < 0 || n > 0xFFFF) return Fail("call.v takes an argument count");
            Put32(0x99000000u | (5u << 16) | uint32_t(n));
            return true;
        }
        if (op->byte == 0xD9) {
            if (w.size() != 3 || !Integer(w[2], &n) || n < 0 || n > 0xFFFF) return Fail("call takes a name and an argument count");
            // The name is kept only in this list, tied to the instruction's offset; the second
            // word of the call is written as zero.
            out_.functions.push_back({at, w[1], FormVariableKind::Instance});
            Put32(0xD9000000u | (2u << 16) | uint32_t(n));
            Put32(0);
            return true;
        }
        if (w.size() > 2) return Fail(m + " takes at most one number");
        if (w.size() == 2) {
            // The range covers signed and unsigned spellings of the same field: -1 and 65535 both
            // store 0xFFFF. Without a number the field stays zero.
            if (!Integer(w[1], &n) || n < INT16_MIN || n > 0xFFFF) return Fail(m + " takes a 16-bit field");
            word |= uint32_t(n) & 0xFFFF;
        }
        Put32(word);
        return true;
    }

    // The type picks the operand's size: two more words for d and l, none for e, one for the
    // others. The incoming word already holds the opcode and type.
    bool PushOperand(const std::vector<std::string>& w, uint32_t word, int type, uint32_t at) {
        if (w.size() != 2) return Fail(w[0] + " takes one operand");
        const std::string& v = w[1];
        int64_t n = 0;
        switch (type) {
            case 0: {
                double d = std::strtod(v.c_str(), nullptr);
                uint64_t bits;
                // Copies the bit pattern instead of converting the value: push.d 1.0 is followed
                // by 0x00000000 and then 0x3FF00000.
                std::memcpy(&bits, &d, 8);
                Put32(word | 0x40000000u);
                Put64(bits);
                return true;
            }
            case 1: {
                float f = std::strtof(v.c_str(), nullptr);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                Put32(word | 0x40000000u);
                Put32(bits);
                return true;
            }
            case 2:
            case 4:
                // The number is read as signed, so -1 is accepted and stored as 0xFFFFFFFF, while
                // writing 0xFFFFFFFF is rejected.
                if (!Integer(v, &n) || n < INT32_MIN || n > INT32_MAX) return Fail("bad 32-bit number " + v);
                Put32(word | 0x40000000u);
                Put32(uint32_t(n));
                return true;
            case 3:
                if (!Integer(v, &n)) return Fail("bad 64-bit number " + v);
                Put32(word | 0x40000000u);
                Put64(uint64_t(n));
                return true;
            case 5: {
                uint32_t ref = 0;
                int32_t field = 0;
                if (!Variable(v, at, &ref, &field)) return false;
                Put32(word | 0x40000000u | (uint32_t(field) & 0xFFFF));
                Put32(ref);
                return true;
            }
            case 6: {
                if (v.size() < 2 || v.front() != '"' || v.back() != '"') return Fail("push.s takes a quoted text");
                const std::string text = v.substr(1, v.size() - 2);
                auto found = std::find(strings_->begin(), strings_->end(), text);
                // Equal texts share the first matching index. For a new text, found is the end, so
                // the index is the old size, which is where push_back puts it; it is computed
                // first because push_back can invalidate found.
                const uint32_t index = uint32_t(found - strings_->begin());
                if (found == strings_->end()) strings_->push_back(text);
                Put32(word | 0x40000000u);
                Put32(index);
                return true;
            }
            case 15:
                if (!Integer(v, &n) || n < INT16_MIN || n > INT16_MAX) return Fail("push.e takes a 16-bit number");
                // The number fits in the instruction word itself, so no operand word follows.
                Put32(word | (uint32_t(n) & 0xFFFF));
                return true;
            default:
                return Fail("push cannot take type of " + w[0]);
        }
    }

    FormCode out_;
    std::vector<std::string>* strings_;
    std::map<std::string, uint32_t> labels_;
    // Each entry is the branch's byte offset, then its label and source line.
    std::vector<std::pair<uint32_t, std::pair<std::string, int>>> fixups_;
    int line_ = 0;
};

}  // namespace

// All or nothing: the assembler works on copies, so code and strings change only on success. New
// texts are appended, so existing string indexes stay valid. On failure why, if given, receives
// the message.
bool Bytecode_Assemble(std::string_view text, FormCode* code, std::vector<std::string>* strings, std::string* why) {
    std::vector<std::string> added = *strings;
    Assembler a(code, &added);
    int number = 0;
    size_t start = 0;
    // Using <= gives an empty text, or one ending in a newline, a last empty line, which Line
    // accepts. When end is the text size, end + 1 stops the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!a.Line(text.substr(start, end - start), ++number)) {
            if (why) *why = a.why;
            return false;
        }
        start = end + 1;
    }
    if (!a.Finish(code)) {
        if (why) *why = a.why;
        return false;
    }
    *strings = added;
    return true;
}

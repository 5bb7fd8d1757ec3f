// core/vm_source_lines.cpp: line-table look-up and the line number and text of a source position.
#include "core/vm_source_lines.h"

#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "core/vm_buffer.h"

namespace {

VMLinePair Found;
char LineText[256];

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

const VMLinePair* VM_FindLineEntry(const VMBuffer* lineTable, int32_t offset) {
    if (!lineTable || !lineTable->code) return nullptr;
    const int32_t pairs = lineTable->size / 8;
    const VMLinePair* before = nullptr;
    for (int32_t i = 0; i < pairs; ++i) {
        VMLinePair p;
        std::memcpy(&p, lineTable->code + 8 * i, 8);
        // The early stop relies on ascending offsets: with entries at 0, 8 and 20, offset 12
        // settles on the one at 8.
        if (p.offset > offset) break;
        // Each match overwrites the same static pair, so a later look-up changes what an earlier
        // result points to.
        Found = p;
        before = &Found;
    }
    return before;
}

int VM_SourceLine(const VMLinePair* pair, const char* source, char** file) {
    if (!pair || !source) return -1;
    const int64_t length = int64_t(std::strlen(source));
    int64_t p = pair->sourcePosition;
    // A position past the end falls back to the last byte; for an empty source that gives -1 and
    // fails the next test.
    if (p > length) p = length - 1;
    if (p < 0) return -1;
    int newlines = 0;
    // The scan runs backwards, so the nearest preceding directive decides the number and the
    // newlines passed so far are the distance from it.
    for (int64_t i = p; i > 0; --i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (IsContinuation(c)) continue;
        if (c != '\n') continue;
        if (std::strncmp(source + i + 1, "#line ", 6) == 0) {
            // Seven skips the newline and the six characters of the directive's prefix.
            const char* name = source + i + 7;
            size_t n = 0;
            while (name[n] && name[n] != ' ' && name[n] != '\t' && name[n] != '\n') ++n;
            const int base = std::atoi(name + n);
            if (file) {
                *file = static_cast<char*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, false));
                std::memcpy(*file, name, n);
                (*file)[n] = '\0';
            }
            // The newline ending the directive was counted too, hence the minus one: after "#line
            // f 10", the next line has newlines 1 and yields 10.
            return base + newlines - 1;
        }
        ++newlines;
    }
    return newlines + 1;
}

const char* VM_SourceLineText(const VMLinePair* pair, const char* source) {
    if (!pair || !source) return "<unknown source line>";
    // Here the position counts characters, not bytes.
    int64_t characters = 0;
    for (const char* s = source; *s; ++s) {
        if (!IsContinuation(static_cast<unsigned char>(*s))) ++characters;
    }
    int64_t walk = pair->sourcePosition;
    if (walk > characters - 1) walk = characters - 1;
    if (walk < 0) walk = 0;
    const char* lineStart = source;
    const char* s = source;
    // In "ab\ncd", walk 3 passes the newline and selects "cd", while walk 2 stops on it and keeps
    // "ab".
    for (int64_t seen = 0; *s && seen < walk; ++s) {
        if (IsContinuation(static_cast<unsigned char>(*s))) continue;
        ++seen;
        if (*s == '\n') lineStart = s + 1;
    }
    size_t n = 0;
    while (lineStart[n] && lineStart[n] != '\n' && n < sizeof LineText - 1) {
        LineText[n] = lineStart[n];
        ++n;
    }
    LineText[n] = '\0';
    return LineText;
}

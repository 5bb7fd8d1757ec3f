// core/text_buffer.cpp: TextBuffer growth on the system heap and its printf-style append.
#include "core/text_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/char_buffer.h"
#include "core/memory_manager.h"

// Printf formats straight into the block's free tail; when the text does not fit, Grow moves
// everything to a larger block and the formatting repeats from the unchanged length.
void TextBuffer::Grow(int32_t n) {
    assert(n >= 0);
    // An empty buffer gives 0 - 0 - 1 = -1, so even Grow(0) allocates.
    if (capacity - length - 1 >= n) return;
    const int32_t grown = TextGrowth_NewCapacity(capacity, length, n);
    auto* block = static_cast<char*>(std::malloc(size_t(grown)));
    if (!block) MemoryManager_OutOfMemory(size_t(grown));
    if (text) std::memcpy(block, text, size_t(length) + 1);
    else block[0] = '\0';
    std::free(text);
    text = block;
    capacity = grown;
}

void TextBuffer::Printf(const char* format, ...) {
    if (!format) return;
    const auto formatLength = int32_t(std::strlen(format));
    Grow(std::max(16, formatLength));
    for (;;) {
        const int32_t room = capacity - length;
        va_list args;
        // Restarted each round, since vsnprintf uses up the list.
        va_start(args, format);
        const int written = std::vsnprintf(text + length, size_t(room), format, args);
        va_end(args);
        // An encoding error fails at every size: retrying would never end.
        if (written < 0) {
            text[length] = '\0';
            return;
        }
        // The count excludes the NUL: 16 characters in a room of 16 lose their last, so equality
        // retries.
        if (written < room) {
            length += written;
            return;
        }
        Grow(capacity + std::max(32, formatLength) * 3 / 2);
    }
}

// Restores the initial empty state, so the buffer can be filled again.
void TextBuffer::Free() {
    std::free(text);
    text = nullptr;
    capacity = 0;
    length = 0;
}

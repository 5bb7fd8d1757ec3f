// resources/fonts/text_lines.cpp: a text into lines: "#" line breaks, carriage returns and line feeds, and word wrap.
#include "core/memory_manager.h"
#include "graphics/gr_d3d_pending.h"
#include "library/utf8.h"
#include "resources/fonts/font.h"
#include "resources/fonts/text.h"

namespace {

constexpr const char* kModule = "Text_Lines";
constexpr int32_t kNoWrap = 10000000;
constexpr uint16_t kCR = 13, kLF = 10, kSpace = 32;

// Without wrapping both CR and LF break, and a CR LF or LF CR pair is one break.
void SplitUnwrapped(uint16_t* buf, int32_t n, TStringList* list) {
    int32_t start = 0;
    uint16_t previous = 0;
    while (start < n) {
        if ((previous == kCR && buf[start] == kLF) || (previous == kLF && buf[start] == kCR)) {
            ++start;
            previous = 0;
            continue;
        }
        int32_t i = start;
        while (i < n && buf[i] != kCR && buf[i] != kLF) ++i;
        previous = i < n ? buf[i] : 0;
        buf[i] = 0;
        list->Add(buf + start);
        start = i + 1;
    }
}

// With wrapping only CR breaks; lines break at spaces, and a word wider than the width stands alone.
void SplitWrapped(uint16_t* buf, int32_t n, int32_t wrap, CFontLR* font, TStringList* list) {
    int32_t start = 0;
    while (start < n) {
        int32_t i = start;
        // Leading spaces stay in the line but are not measured.
        while (i < n && buf[i] == kSpace) ++i;
        int32_t sum = 0;
        while (i < n && sum < wrap && buf[i] != kCR) sum += font->GetAdvance(buf[i++]);
        if (sum > wrap) --i;
        if (i < n && buf[i] == kCR) {
            buf[i] = 0;
            list->Add(buf + start);
            start = i + 1;
            continue;
        }
        // Not even one character fits: the rest of the text is dropped.
        if (i == start) return;
        if (i < n && buf[i] != kSpace) {
            int32_t j = i;
            while (j > start && buf[j] != kSpace) --j;
            if (j > start) {
                i = j;
            } else {
                i = start;
                while (i < n && buf[i] != kSpace) ++i;
                if (i == start) {
                    ++start;
                    continue;
                }
                buf[i] = 0;
                list->Add(buf + start);
                start = i + 1;
                continue;
            }
        }
        while (i > start && buf[i - 1] == kSpace) --i;
        if (i == start) {
            ++start;
            continue;
        }
        buf[i] = 0;
        list->Add(buf + start);
        start = i + 1;
    }
}

}  // namespace

void TStringList::Clear() {
    for (Node* node = head; node;) {
        Node* next = node->next;
        MemoryManager_Free(node);
        node = next;
    }
    head = tail = nullptr;
    count = 0;
    MemoryManager_Free(buffer);
    buffer = nullptr;
}

void TStringList::Add(uint16_t* line) {
    auto* node = static_cast<Node*>(MemoryManager_Alloc(sizeof(Node), kModule, __LINE__, true));
    node->text = line;
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    ++count;
}

int32_t Text_ConvertHashNewlines(char* text) {
    if (!text) return 0;
    if (!LayerMode) {
        char* out = text;
        for (const char* in = text; *in; ++in) {
            // A backslash that opens the text escapes nothing.
            if (in != text && in[0] == '\\' && in[1] == '#') {
                *out++ = '#';
                ++in;
            } else {
                *out++ = *in == '#' ? '\r' : *in;
            }
        }
        *out = 0;
    }
    return UTF8_Length(text);
}

void GR_Text_SplitLines(char* text, int32_t wrap, TStringList* list) {
    list->Clear();
    if (!text) return;
    if (wrap < 0) wrap = kNoWrap;
    const int32_t n = Text_ConvertHashNewlines(text);
    auto* buf = static_cast<uint16_t*>(MemoryManager_Alloc(sizeof(uint16_t) * size_t(n + 1), kModule, __LINE__, true));
    const char* cursor = text;
    for (int32_t i = 0; i < n; ++i) buf[i] = UTF8_DecodeChar(&cursor);
    buf[n] = 0;
    list->buffer = buf;
    if (wrap == kNoWrap) SplitUnwrapped(buf, n, list);
    else SplitWrapped(buf, n, wrap, GR_Text_ChooseFont(), list);
}

// resources/fonts/text.h: text in the current font: the text state, the default font, splitting into lines
// with line breaks and word wrap, measuring, and drawing aligned lines. Main thread only.
#pragma once

#include <cstdint>

class CFontLR;

// One split text: line nodes in order over one 16-bit buffer that holds every line, each
// 0-terminated. The list owns the nodes and the buffer.
struct TStringList {
    struct Node {
        Node* next;
        uint16_t* text;  // inside `buffer`
    };
    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;
    uint16_t* buffer = nullptr;  // memory manager

    TStringList() = default;
    ~TStringList() { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    void Clear();
    void Add(uint16_t* line);
};

struct TextStateData {
    int32_t font = -1;    // a font index; anything that is not a font means the default font
    int32_t halign = 0;   // 0 left, 1 centre, 2 right
    int32_t valign = 0;   // 0 top, 1 middle, 2 bottom
    CFontLR* defaultFont = nullptr;  // owned; made on first use
    int32_t defaultSheet = -1;       // texture slot of the built-in font sheet
    CFontLR* inUse = nullptr;        // chosen at the start of each operation
};
extern TextStateData TextState;

void GR_Text_SetFont(int32_t font);
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
// The compiled game's own entries to the same setters.
void GR_Text_SetFontDirect(int32_t font);
void GR_Text_SetHAlignDirect(int32_t align);
void GR_Text_SetVAlignDirect(int32_t align);

// The font in use for the next operation: the current font when it exists, else the default font.
CFontLR* GR_Text_ChooseFont();

// "#" becomes a carriage return and "\#" (not at the text's start) a "#", in place, outside layer
// mode; the text's length in characters afterwards.
int32_t Text_ConvertHashNewlines(char* text);

// Every routine below rewrites the text it is given: pass a private copy. wrap < 0: no wrapping;
// separation < 0: the font's height. Colours are script colours, alpha 0..1, angles degrees.
void GR_Text_SplitLines(char* text, int32_t wrap, TStringList* list);
int32_t GR_Text_StringWidth(char* text, int32_t wrap);
int32_t GR_Text_StringHeight(char* text, int32_t separation, int32_t wrap);
void GR_Text_Draw(float x, float y, char* text, int32_t separation, int32_t wrap);
void GR_Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t wrap, float xScale,
                             float yScale, float angle);
void GR_Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t wrap, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformedColour(float x, float y, char* text, int32_t separation, int32_t wrap, float xScale,
                                   float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha);

// Game end: current font -1, both alignments 0, draw colour black and opaque.
void GR_Draw_ResetState();
// Runner shutdown: the default font and its sheet go, then the resets of GR_Draw_ResetState.
void GR_Text_Shutdown();

// runner/input/io_virtual_buttons.cpp: virtual-button slots: the options file's buttons, the per-frame pointer test, drawing and the saved-game section.
#include "runner/input/io_virtual_buttons.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/constant.h"
#include "core/frame_hooks.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "graphics/gr_d3d.h"
#include "graphics/vertex_batch.h"
#include "library/buffers/buffer.h"
#include "library/ini_file.h"
#include "room/views.h"
#include "runner/input/io_state.h"
#include "runner/game_loader.h"
#include "runner/main_window.h"

// Keeps a fixed table of rectangles and turns pointer positions into entries of the frame's key
// and mouse tables. Initialisation allocates the table and fills it from the options file; each
// update maps active pointers into GUI units, tests them against the slots and compares the hits
// with the previous update's mask to tell arrival, stay and departure. Drawing, saving and loading
// walk the same slots up to the shared count. The update and drawing leave early on cached
// tallies, so code that changes flags or the count must recount them afterwards.
IO_VirtualButtonState IO_VirtualButtons;

namespace {

constexpr int kTriangleList = 4;
constexpr int kVerticesPerButton = 6;
constexpr float kButtonDepth = 0.5f;
constexpr uint32_t kButtonColour = 0xFFFFFFFFu;

// Items of one slot in the saved section: flags and index as s16, then ten s32.
constexpr int32_t kSlotBytes = 2 * 2 + 10 * 4;

bool InUse(const IO_VirtualButton& b) { return (b.flags & kVirtualButtonInUse) != 0; }

// 128 bits, one per slot.
struct SlotMask {
    uint64_t words[2] = {};
    // The upper bits of i choose the word and the low six the bit: slot 70 is bit 6 of word 1. The
    // one must be 64 bits wide, since shifts reach 63.
    void Set(int i) { words[i >> 6] |= uint64_t(1) << (i & 63); }
    bool Has(int i) const { return (words[i >> 6] >> (i & 63)) & 1; }
};

// The value of a "VK_" or "MB_" constant, low 8 bits; 0 when there is no such constant.
int32_t ConstantByte(const char* name) {
    RValue* value = Constant_Find(name);
    // The mask keeps the result within 0..255, so it can index the 256-entry key tables.
    return value ? int32_t(RValue_ToInt64(value) & 0xFF) : 0;
}

// A "VK_" name goes through the constant table; other text gives the code of its first byte, so
// "A" is 65 and "abc" is 97. Leading white space and "MB_" names give 0, which leaves the slot
// free to feed a mouse button instead.
int32_t KeyFromText(const char* text) {
    if (!text) return 0;
    if (std::strncmp(text, "VK_", 3) == 0) return ConstantByte(text);
    if (std::strncmp(text, "MB_", 3) == 0) return 0;
    // Unsigned, so that bytes from 128 up stay positive key codes.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first == ' ' || (first >= '\t' && first <= '\r')) return 0;
    return first;
}

int32_t MouseButtonFromText(const char* text) {
    return text && std::strncmp(text, "MB_", 3) == 0 ? ConstantByte(text) : 0;
}

// Feeds one table entry by the three rules: pressed on arrival, held while over, released on leaving.
void Feed(bool now, bool changed, uint8_t* pressed, uint8_t* held, uint8_t* released) {
    // A pointer that stays for three updates and then leaves gives pressed, held, held, released.
    // Entries are only set here, not cleared, so what the keyboard, the mouse or another slot put
    // there survives.
    if (now && changed) *pressed = 1;
    else if (now) *held = 1;
    else if (changed) *released = 1;
}

// Reads one slot's items; false when the buffer ran out.
bool ReadSlot(IBuffer* buffer, IO_VirtualButton* slot) {
    // The buffer's own scratch value receives each item in turn, so it must be converted before
    // the next read.
    RValue& v = buffer->scratch;
    if (buffer->Read(buffer_s16, &v) != 0) return false;
    slot->flags = int16_t(RValue_ToInt64(&v));
    if (buffer->Read(buffer_s16, &v) != 0) return false;
    slot->index = int16_t(RValue_ToInt64(&v));
    // Same order as the list in IO_SaveState; the two must change together, along with kSlotBytes.
    int32_t* fields[] = {&slot->x, &slot->y, &slot->right, &slot->bottom, &slot->w,
                         &slot->h, &slot->u, &slot->v, &slot->key, &slot->mouseButton};
    for (int32_t* field : fields) {
        if (buffer->Read(buffer_s32, &v) != 0) return false;
        *field = int32_t(RValue_ToInt64(&v));
    }
    return true;
}

}  // namespace

void IO_VirtualButtonsChanged() {
    IO_VirtualButtonState& s = IO_VirtualButtons;
    s.inUse = s.shown = 0;
    for (int32_t i = 0; i < s.count && s.slots; ++i) {
        s.inUse += InUse(s.slots[i]) ? 1 : 0;
        s.shown += (s.slots[i].flags & kVirtualButtonShown) ? 1 : 0;
    }
}

void IO_InitVirtualButtons() {
    // Releases an earlier table first, so initialising again does not leak it.
    IO_FreeVirtualButtons();
    IO_VirtualButtonState& s = IO_VirtualButtons;
    s.slots = static_cast<IO_VirtualButton*>(MEM_ALLOC_CLEAR(sizeof(IO_VirtualButton) * kIoVirtualButtonCount));
    for (int32_t i = 0; i < kIoVirtualButtonCount; ++i) s.slots[i].index = int16_t(i);
    // Set before the options file is read, because the search for a free slot walks only up to the
    // count.
    s.count = kIoVirtualButtonCount;
    s.previousMask[0] = s.previousMask[1] = 0;
    // The game's options file is read before input starts; its buttons need these slots.
    IO_ReadVirtualButtonsIni(GameData_OptionsFile());
    IO_VirtualButtonsChanged();
}

void IO_FreeVirtualButtons() {
    MemoryManager_Free(IO_VirtualButtons.slots);
    // Back to null slots and zero counts, which the other functions take as having nothing to do.
    IO_VirtualButtons = IO_VirtualButtonState{};
}

void IO_ReadVirtualButtonsIni(const CIniFile* ini) {
    if (!ini) return;
    const int n = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    // "TEXTURE" names the buttons' picture; nothing draws it.
    for (int i = 0; i < n; ++i) {
        // Once every slot is taken, the remaining sections would all be skipped: a huge count in the
        // file must not keep start-up looping.
        const int32_t free = IO_FindFreeVirtualButton();
        if (free < 0) break;
        char section[32];
        // Numbered by the position in the file, not by the slot the button lands in.
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        IO_VirtualButton& b = IO_VirtualButtons.slots[free];
        b.x = ini->ReadInt(section, "X", 0);
        b.y = ini->ReadInt(section, "Y", 0);
        b.w = ini->ReadInt(section, "W", 0);
        b.h = ini->ReadInt(section, "H", 0);
        b.u = ini->ReadInt(section, "U", 0);
        b.v = ini->ReadInt(section, "V", 0);
        // 32-bit sums, wrapping as the file's integers always have.
        b.right = int32_t(uint32_t(b.x) + uint32_t(b.w));
        b.bottom = int32_t(uint32_t(b.y) + uint32_t(b.h));
        b.key = KeyFromText(ini->ReadString(section, "KEY", nullptr));
        b.mouseButton = MouseButtonFromText(ini->ReadString(section, "BUTTON", nullptr));
        // Non-zero flags take the slot, so the next search moves past it. The shown flag is not
        // set, so drawing skips these buttons until something else sets it.
        b.flags = kVirtualButtonInUse;
    }
    IO_VirtualButtonsChanged();
}

bool IO_AnyVirtualButtonInUse() { return IO_VirtualButtons.slots && IO_VirtualButtons.inUse > 0; }

void IO_UpdateVirtualButtons() {
    IO_VirtualButtonState& s = IO_VirtualButtons;
    if (!s.slots) return;
    IO_FrameStateData& f = IO_FrameState;
    if (s.inUse == 0) {
        // Over no slot: the copies are consumed and nothing is fed, as the walk below would.
        for (IO_Pointer& pointer : f.pointers) {
            if (pointer.flags & kIoPointerActive) pointer.flags = 0;
        }
        s.previousMask[0] = s.previousMask[1] = 0;
        return;
    }
    float m[16];
    // Pointers are in window pixels and slots in GUI units; the inverse matrix takes the former to
    // the latter, with its translation in m[12] and m[13].
    Gui_GetInverseMatrix(m);
    SlotMask now;
    for (IO_Pointer& pointer : f.pointers) {
        if (!(pointer.flags & kIoPointerActive)) continue;
        const double px = pointer.x, py = pointer.y;
        // Whole GUI units, cut towards zero: with x 10 and right 30, a pointer at 29.9 becomes 29
        // and is inside, while 30 is outside.
        const double gx = std::trunc(px * m[0] + py * m[4] + m[12]);
        const double gy = std::trunc(px * m[1] + py * m[5] + m[13]);
        for (int32_t i = 0; i < s.count; ++i) {
            const IO_VirtualButton& b = s.slots[i];
            // No break after a hit: overlapping slots are each marked by the same pointer.
            if (InUse(b) && b.x <= gx && gx < b.right && b.y <= gy && gy < b.bottom) now.Set(i);
        }
        pointer.flags = 0;
    }
    SlotMask previous;
    previous.words[0] = s.previousMask[0];
    previous.words[1] = s.previousMask[1];
    for (int32_t i = 0; i < s.count; ++i) {
        const IO_VirtualButton& b = s.slots[i];
        if (!InUse(b)) continue;
        const bool over = now.Has(i), changed = over != previous.Has(i);
        // A key takes precedence over a mouse button. The range check keeps the index inside the
        // tables; key 0 means none.
        if (b.key >= 1 && b.key < kIoKeyCount) {
            Feed(over, changed, &f.keyPressed[b.key], &f.keyHeld[b.key], &f.keyReleased[b.key]);
        } else if (b.key == 0 && b.mouseButton >= 1 && b.mouseButton <= kIoMouseButtonCount) {
            // Device 0's entries come first in the mouse tables, so button 2 is entry 1.
            const int j = b.mouseButton - 1;
            Feed(over, changed, &f.mousePressed[j], &f.mouseHeld[j], &f.mouseReleased[j]);
        }
    }
    // Stored only after the comparison, as the next update's reference for arrivals and
    // departures.
    s.previousMask[0] = now.words[0];
    s.previousMask[1] = now.words[1];
}

void IO_DrawVirtualButtons() {
    const IO_VirtualButtonState& s = IO_VirtualButtons;
    if (!s.slots || s.shown == 0) return;
    int shown = 0;
    // Counted afresh because the vertex reservation must match exactly what the loop below writes,
    // six for each shown slot.
    for (int32_t i = 0; i < s.count; ++i) shown += (s.slots[i].flags & kVirtualButtonShown) ? 1 : 0;
    if (shown == 0) return;
    const double W = GraphicsDevice.backBufferWidth, H = GraphicsDevice.backBufferHeight;
    int32_t guiWidth = -1, guiHeight = -1;
    Gui_GetSize(&guiWidth, &guiHeight);
    // A GUI size of -1 stands for unset, and the back buffer's size is used.
    const double gw = guiWidth == -1 ? W : guiWidth, gh = guiHeight == -1 ? H : guiHeight;
    int32_t x0 = 0, y0 = 0, right = 0, bottom = 0;
    Window_GetApplicationRect(&x0, &y0, &right, &bottom);
    // Scales into the back buffer less a margin of x0 on both sides. With gw 640, W 1280 and x0
    // 160, v 320 gives 0.5 * 960 + 160 = 640, the centre.
    auto X = [&](int32_t v) { return float(double(v) / gw * (W - 2.0 * x0) + x0); };
    auto Y = [&](int32_t v) { return float(double(v) / gh * (H - 2.0 * y0) + y0); };

    DebugOverlay_BeginDraw();
    auto* out = static_cast<Vertex24*>(
        GR_Batch_AllocVertices(kTriangleList, nullptr, kVertexTypeColourUv, shown * kVerticesPerButton));
    if (out) {
        for (int32_t i = 0; i < s.count; ++i) {
            const IO_VirtualButton& b = s.slots[i];
            if (!(b.flags & kVirtualButtonShown)) continue;
            const float l = X(b.x), r = X(b.right), t = Y(b.y), bt = Y(b.bottom);
            // Two triangles that share the diagonal from top left to bottom right.
            const float corners[kVerticesPerButton][2] = {{l, t}, {r, t}, {r, bt}, {r, bt}, {l, bt}, {l, t}};
            for (const auto& c : corners) *out++ = Vertex24{c[0], c[1], kButtonDepth, kButtonColour, 0, 0};
        }
    }
    DebugOverlay_EndDraw();
}

void IO_ResetVirtualButtons() {
    IO_VirtualButtonState& s = IO_VirtualButtons;
    if (!s.slots) return;
    // Clearing the flags is enough to free a slot; its number stays and the old rectangle is
    // ignored.
    for (int32_t i = 0; i < s.count; ++i) s.slots[i].flags = 0;
    IO_VirtualButtonsChanged();
}

int32_t IO_FindFreeVirtualButton() {
    const IO_VirtualButtonState& s = IO_VirtualButtons;
    if (!s.slots) return -1;
    for (int32_t i = 0; i < s.count; ++i) {
        // Free means no flag at all, so a slot flagged only as shown is not handed out.
        if (s.slots[i].flags == 0) return i;
    }
    return -1;
}

void IO_DeleteVirtualButton(int32_t index) {
    IO_VirtualButtonState& s = IO_VirtualButtons;
    if (s.slots && index >= 0 && index < s.count) s.slots[index].flags = 0;
    IO_VirtualButtonsChanged();
}

void IO_SaveState(IBuffer* buffer) {
    const IO_VirtualButtonState& s = IO_VirtualButtons;
    RValue& v = buffer->scratch;
    auto put = [&](int32_t type, int32_t value) {
        // Items pass through the scratch value as reals; the type argument decides the width
        // written.
        RValue_SetReal(&v, value);
        buffer->Write(type, &v);
    };
    put(buffer_s32, kIoStateSectionId);
    put(buffer_s32, s.count);
    for (int32_t i = 0; i < s.count && s.slots; ++i) {
        const IO_VirtualButton& b = s.slots[i];
        put(buffer_s16, b.flags);
        put(buffer_s16, b.index);
        for (int32_t field : {b.x, b.y, b.right, b.bottom, b.w, b.h, b.u, b.v, b.key, b.mouseButton})
            put(buffer_s32, field);
    }
}

bool IO_LoadState(IBuffer* buffer) {
    IO_VirtualButtonState& s = IO_VirtualButtons;
    RValue& v = buffer->scratch;
    if (buffer->Read(buffer_s32, &v) != 0 || RValue_ToInt64(&v) != kIoStateSectionId) return false;
    if (buffer->Read(buffer_s32, &v) != 0) return false;
    const int64_t count = RValue_ToInt64(&v);
    // A count the table cannot hold, or that the bytes left cannot hold, is a damaged section.
    if (!s.slots || count < 0 || count > kIoVirtualButtonCount) return false;
    // Checked before any slot is read: 128 slots need 5632 bytes after the two header items.
    if (int64_t(buffer->size) - buffer->position < count * kSlotBytes) return false;
    // Slots are read into a local table first, so a read that fails halfway leaves the live ones
    // as they were.
    IO_VirtualButton loaded[kIoVirtualButtonCount];
    for (int64_t i = 0; i < count; ++i) {
        if (!ReadSlot(buffer, &loaded[i])) return false;
    }
    std::memcpy(s.slots, loaded, sizeof(IO_VirtualButton) * size_t(count));
    // Slots from the count up keep their old contents, but the walks no longer reach them.
    s.count = int32_t(count);
    IO_VirtualButtonsChanged();
    return true;
}

// tests/runner/input/io_virtual_buttons_test.cpp: virtual buttons: the options file's sections, pointers pressing them, and their saved-game section.
#include "runner/input/io_virtual_buttons.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/constant.h"
#include "library/buffers/buffer_standard.h"
#include "library/ini_file.h"
#include "tests/runner/input/input_reset.h"

namespace {

void Frame() {
    IO_CopyPointers();
    IO_StartFrame();
}

std::string KeyState(int32_t k) {
    return std::to_string(IO_KeyDown(k)) + std::to_string(IO_KeyPressed(k)) + std::to_string(IO_KeyReleased(k));
}

class VirtualButtons : public ::testing::Test {
protected:
    void SetUp() override {
        InputTest_Reset();
        IO_Init();
    }
    void TearDown() override { InputTest_Reset(); }

    // Slot i covers x..x+w, y..y+h and feeds the key or the button.
    static void Place(int32_t i, int32_t x, int32_t y, int32_t w, int32_t h, int32_t key, int32_t button = 0) {
        IO_VirtualButton& b = IO_VirtualButtons.slots[i];
        b = IO_VirtualButton{kVirtualButtonInUse, int16_t(i), x, y, x + w, y + h, w, h, 0, 0, key, button};
        IO_VirtualButtonsChanged();
    }
};

TEST_F(VirtualButtons, OptionsFileSectionsTakeFreeSlots) {
    Constant_AddReal("vk_left", 37);
    Constant_AddReal("mb_right", 2);
    CIniFile ini;
    ini.OpenFromString(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=6\nTEXTURE=pad.png\n"
        "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=VK_LEFT\n"
        "[IO_BUTTON_1]\nKEY=q\n"
        "[IO_BUTTON_2]\nKEY=MB_RIGHT\nBUTTON=MB_RIGHT\n"
        "[IO_BUTTON_3]\nKEY=\" q\"\nBUTTON=MB_NONESUCH\n"
        "[IO_BUTTON_4]\nKEY=VK_NONESUCH\n");
    IO_VirtualButtons.slots[1].flags = kVirtualButtonInUse;  // taken: the sections skip it
    IO_ReadVirtualButtonsIni(&ini);
    const IO_VirtualButton* s = IO_VirtualButtons.slots;
    EXPECT_EQ(s[0].right, 40);
    EXPECT_EQ(s[0].bottom, 60);
    EXPECT_EQ(s[0].u, 5);
    EXPECT_EQ(s[0].key, 37);
    EXPECT_EQ(s[0].flags, kVirtualButtonInUse);
    const struct {
        int slot;
        int32_t key, button;
    } cases[] = {{2, 'q', 0}, {3, 0, 2}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(s[c.slot].key, c.key) << c.slot;
        EXPECT_EQ(s[c.slot].mouseButton, c.button) << c.slot;
        EXPECT_EQ(s[c.slot].flags, kVirtualButtonInUse) << c.slot;  // a missing section still takes a slot
    }
    EXPECT_EQ(s[7].flags, 0);
    EXPECT_EQ(IO_FindFreeVirtualButton(), 7);
    IO_ResetVirtualButtons();
    EXPECT_EQ(IO_FindFreeVirtualButton(), 0);
}

TEST_F(VirtualButtons, HugeNumbersInTheOptionsFileWrapAndEndTheReading) {
    CIniFile ini;
    // Far more sections than slots: the reading stops once the slots are full.
    ini.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2147483647\n[IO_BUTTON_0]\nX=2147483647\nW=64\n");
    IO_ReadVirtualButtonsIni(&ini);
    EXPECT_EQ(IO_VirtualButtons.slots[0].right, INT32_MIN + 63);
    EXPECT_EQ(IO_FindFreeVirtualButton(), -1);
}

TEST_F(VirtualButtons, APointerPressesHoldsAndReleasesEverySlot) {
    Place(0, 0, 0, 50, 50, 65);
    Place(40, 100, 0, 50, 50, 66);         // a slot past the first 32 responds as well
    Place(127, 200, 0, 50, 50, 0, 3);      // the middle mouse button of device 0
    const struct {
        const char* what;
        int32_t x, y;
        bool down;
        std::string a, b;
        bool middle;
    } steps[] = {
        {"press over slot 0", 10, 10, true, "010", "000", false},
        {"held", 10, 10, true, "100", "000", false},
        {"slide onto slot 40", 120, 10, true, "001", "010", false},
        {"the right edge is outside", 150, 10, true, "000", "001", false},
        {"onto the mouse-button slot", 249, 49, true, "000", "000", true},
        {"lifted", 249, 49, false, "000", "000", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        IO_SetLiveMousePosition(s.x, s.y);
        if (s.down) IO_OnMouseDown(1, s.x, s.y);
        else IO_OnMouseUp(1, s.x, s.y);
        Frame();
        EXPECT_EQ(KeyState(65), s.a);
        EXPECT_EQ(KeyState(66), s.b);
        EXPECT_EQ(IO_MouseButtonDown(3, 0) || IO_MouseButtonPressed(3, 0), s.middle);
        EXPECT_EQ(IO_FrameState.pointers[0].flags, 0u);  // consumed by the update
    }
    EXPECT_TRUE(IO_MouseButtonReleased(3, 0));
}

// Every way a slot is taken or freed is seen by the frame: a slot placed, deleted, read from the
// options file, reset and loaded from a saved section; with none in use a pointer is still consumed.
TEST_F(VirtualButtons, TheFrameSeesEverySlotTakenOrFreed) {
    EXPECT_FALSE(IO_AnyVirtualButtonInUse());
    IO_SetLiveMousePosition(10, 10);
    IO_OnMouseDown(1, 10, 10);
    Frame();
    EXPECT_EQ(IO_FrameState.pointers[0].flags, 0u);
    Place(5, 0, 0, 50, 50, 65);
    EXPECT_TRUE(IO_AnyVirtualButtonInUse());
    Frame();
    EXPECT_EQ(KeyState(65), "010");  // pressed: no slot was under the pointer the frame before
    IO_DeleteVirtualButton(5);
    EXPECT_FALSE(IO_AnyVirtualButtonInUse());
    Frame();
    EXPECT_EQ(KeyState(65), "000");

    CIniFile ini;
    ini.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nW=50\nH=50\nKEY=q\n");
    IO_ReadVirtualButtonsIni(&ini);
    EXPECT_TRUE(IO_AnyVirtualButtonInUse());
    auto saved = std::make_unique<Buffer_Standard>(16, buffer_grow, 1);
    IO_SaveState(saved.get());
    IO_ResetVirtualButtons();
    EXPECT_FALSE(IO_AnyVirtualButtonInUse());
    saved->Seek(buffer_seek_start, 0);
    ASSERT_TRUE(IO_LoadState(saved.get()));
    EXPECT_TRUE(IO_AnyVirtualButtonInUse());
    Frame();
    EXPECT_EQ(KeyState('q'), "010");
}

TEST_F(VirtualButtons, SavedSectionRoundTripsAndDamagedOnesAreRefused) {
    Place(3, 1, 2, 3, 4, 65, 0);
    IO_VirtualButtons.slots[3].flags = kVirtualButtonInUse | kVirtualButtonShown;
    auto saved = std::make_unique<Buffer_Standard>(16, buffer_grow, 1);
    IO_SaveState(saved.get());
    EXPECT_EQ(saved->usedSize, 8 + 44 * kIoVirtualButtonCount);

    IO_ResetVirtualButtons();
    saved->Seek(buffer_seek_start, 0);
    ASSERT_TRUE(IO_LoadState(saved.get()));
    const IO_VirtualButton& b = IO_VirtualButtons.slots[3];
    EXPECT_EQ(b.flags, kVirtualButtonInUse | kVirtualButtonShown);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.right, 4);
    EXPECT_EQ(b.key, 65);

    // A section whose id is not 851, whose count exceeds the table or the bytes that follow.
    auto section = [](int32_t id, int32_t count, int32_t slotsPresent) {
        auto buffer = std::make_unique<Buffer_Standard>(16, buffer_grow, 1);
        buffer->WriteInt32(id);
        buffer->WriteInt32(count);
        std::vector<uint8_t> slot(44, 0);
        for (int32_t i = 0; i < slotsPresent; ++i) buffer->WriteBytes(slot.data(), 1, 44);
        buffer->Resize(buffer->usedSize);
        buffer->Seek(buffer_seek_start, 0);
        return buffer;
    };
    const struct {
        const char* what;
        int32_t id, count, slotsPresent;
    } refused[] = {
        {"another id", 850, 1, 1},
        {"more slots than the table", 851, 129, 129},
        {"a negative count", 851, -1, 0},
        {"fewer slots than the count", 851, 5, 4},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        auto buffer = section(r.id, r.count, r.slotsPresent);
        EXPECT_FALSE(IO_LoadState(buffer.get()));
        EXPECT_EQ(IO_VirtualButtons.count, kIoVirtualButtonCount);
        EXPECT_EQ(IO_VirtualButtons.slots[3].key, 65);
    }

    // A smaller count is taken: every operation then walks only those slots.
    auto few = section(851, 2, 2);
    ASSERT_TRUE(IO_LoadState(few.get()));
    EXPECT_EQ(IO_VirtualButtons.count, 2);
    EXPECT_EQ(IO_FindFreeVirtualButton(), 0);
    IO_VirtualButtons.slots[0].flags = IO_VirtualButtons.slots[1].flags = kVirtualButtonInUse;
    EXPECT_EQ(IO_FindFreeVirtualButton(), -1);
}

}  // namespace

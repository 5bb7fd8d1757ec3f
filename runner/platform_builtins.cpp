// runner/platform_builtins.cpp: the platform family's table in its binding order and the routines of
// its own rows; the achievement, cloud and other-platform rows' routines live beside their modules.
#include "runner/platform_builtins.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/int_clamp.h"
#include "core/builtin_registry.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/platform_paths.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/surface.h"
#include "graphics/window_state.h"
#include "host/window/window.h"
#include "library/base64.h"
#include "library/ds/ds_map.h"
#include "library/md5.h"
#include "library/save_area.h"
#include "library/sha1.h"
#include "library/utf8.h"
#include "room/views.h"
#include "runner/achievement_builtins.h"
#include "runner/achievement_cache.h"
#include "runner/command_line.h"
#include "runner/input/input_builtins.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"
#include "runner/main_window.h"
#include "runner/platform_services.h"
#include "runner/platform_stubs.h"
#include "runner/startup.h"
#include "runner/window_mapping.h"

// Routines without a result leave the caller's result as it was.

namespace {

// The two instance parameters are left unnamed because no routine in this table works on an
// instance. All input comes through args, and a routine that needs its caller has to be written
// without this macro.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
// Casting to void keeps the compiler quiet about parameters a routine has no use for. It does not
// stop the routine from writing its result afterwards.
#define UNUSED_BUILTIN_ARGS ((void)result, (void)argc, (void)args)

// Scripts receive truth values as the numbers 1 and 0, so every yes-or-no answer below goes
// through here and has the same kind.
void SetBool(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

// ---- Virtual keys --------------------------------------------------------------------------------

BUILTIN(F_VirtualKeyAdd) {
    (void)argc;
    // The failure answer goes in first, so the early return below needs nothing more. The last
    // line replaces it once the key is complete.
    RValue_SetReal(result, -1);
    const int32_t slot = IO_FindFreeVirtualButton();
    if (slot < 0) return;
    IO_VirtualButton& b = IO_VirtualButtons.slots[slot];
    b.x = Argument_GetInt32(args, 0);
    b.y = Argument_GetInt32(args, 1);
    b.w = Argument_GetInt32(args, 2);
    b.h = Argument_GetInt32(args, 3);
    b.key = Argument_GetInt32(args, 4);
    // The far edges are stored beside the size so that they need no sum later. Script values can
    // be extreme: x 2147483600 with width 100 would pass the int32 limit of 2147483647 in a plain
    // addition, which is why the sum goes through the clamping helper.
    b.right = Int32_ClampedSum(b.x, b.w);
    b.bottom = Int32_ClampedSum(b.y, b.h);
    b.u = b.v = 0;
    b.mouseButton = 0;
    // A plain assignment, not an OR, so a shown bit left by the slot's former key is dropped. A
    // new key therefore starts hidden until F_VirtualKeyShow sets that bit.
    b.flags = kVirtualButtonInUse;
    // Called after the last field is written, so whoever reacts to the change finds a complete
    // key. Showing and hiding keep the same order.
    IO_VirtualButtonsChanged();
    // Handles count from 1: slot 0 becomes handle 1. VirtualKeySlot takes the one off again, so
    // the two must change together.
    RValue_SetReal(result, slot + 1);
}

// The slot a script's handle names, or -1 after reporting a bad one.
int32_t VirtualKeySlot(const RValue* args) {
    // Widened to 64 bits before the subtraction, since the lowest int32 less one would overflow.
    // Handle 0 gives slot -1, which the range check below refuses.
    const int64_t slot = int64_t(Argument_GetInt32(args, 0)) - 1;
    // The table pointer is tested as well as the range, so callers may index the slots without a
    // check of their own once they get a result of 0 or more.
    if (slot < 0 || slot >= IO_VirtualButtons.count || !IO_VirtualButtons.slots) {
        Error_BuildReport("Illegal virtual key handle", false);
        return -1;
    }
    // Nothing is lost in narrowing: the value began as an int32, was lowered by one and is known
    // not to be negative here.
    return int32_t(slot);
}

// The whole removal is left to the input module. Unlike showing and hiding, this routine raises no
// change notice of its own.
BUILTIN(F_VirtualKeyDelete) {
    (void)result, (void)argc;
    const int32_t slot = VirtualKeySlot(args);
    if (slot >= 0) IO_DeleteVirtualButton(slot);
}
// Only the shown bit is added. Position, size and key code stay as F_VirtualKeyAdd stored them, so
// showing a key twice changes nothing in the slot.
BUILTIN(F_VirtualKeyShow) {
    (void)result, (void)argc;
    const int32_t slot = VirtualKeySlot(args);
    if (slot < 0) return;
    IO_VirtualButtons.slots[slot].flags |= kVirtualButtonShown;
    IO_VirtualButtonsChanged();
}
BUILTIN(F_VirtualKeyHide) {
    (void)result, (void)argc;
    const int32_t slot = VirtualKeySlot(args);
    if (slot < 0) return;
    // The inverted mask clears the shown bit alone. The in-use bit has to survive, or the slot
    // would no longer be marked as taken while the script still holds its handle.
    IO_VirtualButtons.slots[slot].flags &= int16_t(~kVirtualButtonShown);
    IO_VirtualButtonsChanged();
}

// ---- URLs ------------------------------------------------------------------------------------------

BUILTIN(F_UrlOpen) {
    // Every refusal below returns without touching the result again, so 0 is what a script sees
    // for a bad argument, an unknown file or a refused protocol.
    RValue_SetReal(result, 0);
    // The count is tested first, so args[0] is not read when no argument was passed. A number is
    // refused, not converted to text. The longer variants in the table share this routine, and
    // their extra arguments are ignored.
    if (argc < 1 || args[0].Kind() != kKindString) {
        Error_BuildReport(argc < 1 ? "Illegal argument count" : "Illegal argument type", false);
        return;
    }
    const char* text = RValue_StringText(&args[0]);
    const char* colon = std::strchr(text, ':');
    if (!colon || colon == text + 1) {
        // A local file: from the save area, else from the program's folder.
        std::string path;
        if (LoadSave_SaveFileExists(text)) path = SaveAreaPath(text);
        else if (LoadSave_BundleFileExists(text)) path = BundlePath(text);
        else {
            Error_BuildReport("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                              "included file.",
                              false);
            return;
        }
        // An empty path leaves the 0 set at the start. Otherwise the script gets whatever OpenURL
        // answers.
        if (!path.empty()) RValue_SetReal(result, OpenURL(("file:/" + path).c_str()));
        return;
    }
    if (strncasecmp(text, "file:/", 6) == 0) {
        Error_BuildReport("file URI protocol not support.", false);
        return;
    }
    RValue_SetReal(result, OpenURL(text));
}

// The answer is fixed and the one argument listed in the table is not read.
BUILTIN(F_UrlGetDomain) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetString(result, "localhost");
}

// ---- Device and system queries ---------------------------------------------------------------------

BUILTIN(F_GetTimer) {
    UNUSED_BUILTIN_ARGS;
    // A double holds whole numbers exactly up to 2^53, which in microseconds is about 285 years,
    // so the conversion costs no precision in practice.
    RValue_SetReal(result, double(MicrosecondClock()));
}
// Many unrelated rows share this answer, among them tilt, keypad, permission and platform queries.
// A name that needs a real value should get its own routine, because a change here alters all of
// them.
BUILTIN(F_Zero) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetReal(result, 0);
}
BUILTIN(F_One) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetReal(result, 1);
}
BUILTIN(F_MinusOne) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetReal(result, -1);
}
BUILTIN(F_OsGetConfig) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetString(result, GameHeader_ConfigName());
}

BUILTIN(F_OsGetInfo) {
    UNUSED_BUILTIN_ARGS;
    // The map arrives from the adapter query already made. This routine adds one entry to it and
    // hands its id to the script as a number.
    const int32_t map = Platform_GetVideoAdapterInfo();
    // The failure text is published as it is, never compared away: it cannot pass for an id.
    const std::string guid = Platform_GetMachineGUID();
    // The text is cut to 2047 bytes. A shorter or empty one passes whole, since substr from
    // position 0 is valid on any string.
    DsMap_AddString(map, "udid", guid.substr(0, 2047).c_str());
    RValue_SetReal(result, map);
}

BUILTIN(F_OsGetLanguage) {
    UNUSED_BUILTIN_ARGS;
    // The returned string is a temporary that ends with this statement, so the setter has to be
    // done with the pointer when it returns. The region query and the digest routines rely on the
    // same thing.
    RValue_SetString(result, Platform_GetLanguage().c_str());
}
BUILTIN(F_OsGetRegion) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetString(result, Platform_GetRegion().c_str());
}
BUILTIN(F_DisplayGetDpiX) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetReal(result, Platform_GetDpiX());
}
BUILTIN(F_DisplayGetDpiY) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetReal(result, Platform_GetDpiY());
}
BUILTIN(F_OsIsNetworkConnected) {
    UNUSED_BUILTIN_ARGS;
    SetBool(result, Platform_IsNetworkConnected());
}
BUILTIN(F_OsIsPaused) {
    UNUSED_BUILTIN_ARGS;
    SetBool(result, Platform_IsPaused());
}
BUILTIN(F_WindowHasFocus) {
    UNUSED_BUILTIN_ARGS;
    // Without a window the answer is false, whereas Platform_IsMainWindowActive answers true in
    // that case. The host is asked directly instead of reading the hasFocus field that the window
    // procedure maintains.
    SetBool(result, Window_State.window && HostWindow_HasFocus(Window_State.window));
}
// The argument is fetched and then dropped, and the result stays untouched.
BUILTIN(F_OsPowersaveEnable) {
    (void)result, (void)argc;
    (void)Argument_GetBool(args, 0);
}
BUILTIN(F_OsLockOrientation) {
    (void)argc;
    RValue_SetReal(result, 0);
    // Zero or less lifts the lock by handing back the four orientations the game options allow. A
    // positive value locks to the present one.
    if (Argument_GetReal(args, 0) <= 0) {
        const GameOptionsData& o = GameOptions;
        Platform_LockOrientation(o.orientLandscape, o.orientLandscapeFlipped, o.orientPortrait, o.orientPortraitFlipped);
    } else {
        const int32_t current = Platform_GetOrientation();
        // The order is landscape, landscape flipped, portrait, portrait flipped, as in the call
        // above. At most one flag is true: orientation 2 gives false, false, true, false, so only
        // portrait stays allowed.
        Platform_LockOrientation(current == 0, current == 1, current == 2, current == 3);
    }
}

// ---- GUI size -------------------------------------------------------------------------------------

BUILTIN(F_DisplaySetGuiSize) {
    (void)argc;
    // An explicit size and the maximise mode exclude each other, so each of the two setters
    // rewrites all the shared fields. A field added to one has to be reset in the other too, or a
    // value from the earlier mode would linger.
    GuiSettingsData& g = GuiSettings;
    g.width = Argument_GetInt32(args, 0);
    g.height = Argument_GetInt32(args, 1);
    g.maximiseOffsetX = g.maximiseOffsetY = 2147483648.0f;
    g.maximise = false;
    g.maximiseScaleX = g.maximiseScaleY = 1.0f;
    // The new transform takes effect at once only while inGui is set. At other times the call just
    // stores the settings.
    if (g.inGui) Gui_ApplyTransform();
    RValue_SetReal(result, 0);
}

BUILTIN(F_DisplaySetGuiMaximise) {
    (void)result;
    GuiSettingsData& g = GuiSettings;
    g.maximiseOffsetX = g.maximiseOffsetY = 2147483648.0f;
    g.maximise = true;
    g.maximiseScaleX = g.maximiseScaleY = 1.0f;
    // A negative size is the mark the two size queries test for, so after this call they answer
    // with the window's size.
    g.width = g.height = -1;
    // This is the order of the script's arguments: both scales, then both offsets. The defaults
    // must be written before the loop, which replaces only what was passed: with two arguments the
    // scales change and the offsets keep the value set above.
    float* targets[] = {&g.maximiseScaleX, &g.maximiseScaleY, &g.maximiseOffsetX, &g.maximiseOffsetY};
    for (int i = 0; i < argc && i < 4; ++i) *targets[i] = Argument_GetFloat(args, i);
    if (g.inGui) Gui_ApplyTransform();
}

BUILTIN(F_DisplayGetGuiWidth) {
    UNUSED_BUILTIN_ARGS;
    // Only a negative width falls back to the window, so a width of 0 set by a script is reported
    // as 0. The fallback is the stored window size field, not the client area measured by the
    // host.
    RValue_SetReal(result, GuiSettings.width < 0 ? Window_GetWidth() : GuiSettings.width);
}
BUILTIN(F_DisplayGetGuiHeight) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetReal(result, GuiSettings.height < 0 ? Window_GetHeight() : GuiSettings.height);
}

// ---- Per-device mouse ---------------------------------------------------------------------------

BUILTIN(F_DeviceMouseCheckButton) {
    (void)argc;
    // The script's second argument goes to the core first. The pressed and released queries swap
    // the two in the same way.
    SetBool(result, Mouse_CheckButtonCore(Argument_GetInt32(args, 1), Argument_GetInt32(args, 0)));
}
BUILTIN(F_DeviceMouseCheckButtonPressed) {
    (void)argc;
    SetBool(result, Mouse_CheckPressedCore(Argument_GetInt32(args, 1), Argument_GetInt32(args, 0)));
}
BUILTIN(F_DeviceMouseCheckButtonReleased) {
    (void)argc;
    SetBool(result, Mouse_CheckReleasedCore(Argument_GetInt32(args, 1), Argument_GetInt32(args, 0)));
}
BUILTIN(F_DeviceMouseX) {
    (void)argc;
    RValue_SetReal(result, Device_GetRoomX(Argument_GetInt32(args, 0)));
}
BUILTIN(F_DeviceMouseY) {
    (void)argc;
    RValue_SetReal(result, Device_GetRoomY(Argument_GetInt32(args, 0)));
}
BUILTIN(F_DeviceMouseRawX) {
    (void)argc;
    // This is the position DeviceToGui starts from, before any mapping to the room or the GUI.
    RValue_SetReal(result, Platform_GetDeviceX(Argument_GetInt32(args, 0)));
}
BUILTIN(F_DeviceMouseRawY) {
    (void)argc;
    RValue_SetReal(result, Platform_GetDeviceY(Argument_GetInt32(args, 0)));
}

// The device's window position through the inverse GUI matrix, rounded down; devices outside
// 0 .. 9 leave the result unset.
void DeviceToGui(RValue* result, const RValue* args, bool vertical) {
    const int32_t device = Argument_GetInt32(args, 0);
    // Returning here leaves the caller's result as it was, so a device out of range produces no
    // error and no number.
    if (device < 0 || device >= kIoDeviceCount) return;
    float gx = 0, gy = 0;
    // The mapping takes and returns a whole point, so both coordinates are worked out even though
    // each caller wants one of them.
    Platform_WindowToGui(float(Platform_GetDeviceX(device)), float(Platform_GetDeviceY(device)), &gx, &gy);
    // Floor rounds towards minus infinity, so -0.5 becomes -1. A cast to integer would give 0 and
    // make the pixels on both sides of the origin share a number.
    RValue_SetReal(result, std::floor(vertical ? gy : gx));
}
BUILTIN(F_DeviceMouseXToGui) {
    (void)argc;
    DeviceToGui(result, args, false);
}
BUILTIN(F_DeviceMouseYToGui) {
    (void)argc;
    DeviceToGui(result, args, true);
}

// ---- Digests and base64 -----------------------------------------------------------------------------

// A text as 16-bit units, little-endian, no terminator.
std::vector<uint8_t> Utf16Bytes(const char* text) {
    std::vector<uint8_t> bytes;
    // The decoder moves the pointer on, so the loop has no step of its own and ends at the
    // terminating zero. The text must not be null.
    for (const char* p = text; *p;) {
        // Each decoded character is held in 16 bits and adds exactly two bytes, low byte first:
        // "A" gives 41 00 and U+20AC gives AC 20 in hexadecimal.
        const uint16_t unit = UTF8_DecodeChar(&p);
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

// One set of text and file routines serves both algorithms through these pointers. The calls must
// come in order: begin once, add for each piece of data, then finish once, which also yields the
// hexadecimal text.
struct Digest {
    void (*begin)(void* context);
    void (*add)(void* context, const void* data, size_t size);
    std::string (*finish)(void* context);
};

void Md5Begin(void* c) { MD5_Init(static_cast<MD5Context*>(c)); }
// The size is narrowed to the 32-bit count the library takes. Blocks from DigestFile are at most
// 2048 bytes, but a string arrives as one piece.
void Md5Add(void* c, const void* data, size_t size) { MD5_Update(static_cast<MD5Context*>(c), data, uint32_t(size)); }
std::string Md5Finish(void* c) {
    // The final step has to come before the hexadecimal text is made, because that text is read
    // from the finished context.
    MD5_Final(static_cast<MD5Context*>(c));
    return MD5_HexDigest(*static_cast<MD5Context*>(c));
}
void Sha1Begin(void* c) { SHA1_Reset(static_cast<SHA1Context*>(c)); }
void Sha1Add(void* c, const void* data, size_t size) { SHA1_Input(static_cast<SHA1Context*>(c), data, int32_t(size)); }
std::string Sha1Finish(void* c) {
    SHA1_Result(static_cast<SHA1Context*>(c));
    return SHA1_HexDigest(*static_cast<SHA1Context*>(c));
}

constexpr Digest kMd5 = {Md5Begin, Md5Add, Md5Finish};
constexpr Digest kSha1 = {Sha1Begin, Sha1Add, Sha1Finish};

// Large enough for either algorithm, and both members start at the union's own address, so its
// pointer can be cast to whichever context the digest uses. It holds no usable state until begin
// has run. A member with a constructor would take away the default construction that the users
// below depend on.
union DigestContext {
    MD5Context md5;
    SHA1Context sha1;
};

// For data that is already in memory as one piece. A size of 0 adds nothing and yields the
// algorithm's digest of empty input.
std::string DigestBytes(const Digest& digest, const void* data, size_t size) {
    DigestContext context;
    digest.begin(&context);
    digest.add(&context, data, size);
    return digest.finish(&context);
}

// The file from the save area, else from the program's folder, in blocks; false when it is in
// neither or does not open.
bool DigestFile(const Digest& digest, const char* name, std::string* out) {
    std::string path;
    if (LoadSave_SaveFileExists(name)) path = SaveAreaPath(name);
    else if (LoadSave_BundleFileExists(name)) path = BundlePath(name);
    // Covers a name found in neither place as well as a lookup that produced an empty path.
    if (path.empty()) return false;
    // Binary mode matters: a translation of line ends would change the bytes and so the digest.
    std::FILE* file = LoadSave_OpenFile(path.c_str(), "rb");
    if (!file) return false;
    DigestContext context;
    digest.begin(&context);
    // Reading in blocks keeps memory use fixed whatever the file's size, and the split does not
    // affect the digest. A file of 5000 bytes is added as 2048, 2048 and 904.
    uint8_t block[2048];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) digest.add(&context, block, got);
    std::fclose(file);
    *out = digest.finish(&context);
    return true;
}

// Digests the text's bytes just as they are stored, without the terminator. A null text counts as
// zero bytes.
void DigestUtf8(RValue* result, const RValue* args, const Digest& digest) {
    const char* text = Argument_GetString(args, 0);
    RValue_SetString(result, DigestBytes(digest, text, text ? std::strlen(text) : 0).c_str());
}
void DigestUnicode(RValue* result, const RValue* args, const Digest& digest) {
    const char* text = Argument_GetString(args, 0);
    // Utf16Bytes reads through its pointer at once, so a null text is replaced by an empty one.
    // The same text digests differently here than in DigestUtf8: "abc" is six bytes here and three
    // there.
    const std::vector<uint8_t> units = Utf16Bytes(text ? text : "");
    RValue_SetString(result, DigestBytes(digest, units.data(), units.size()).c_str());
}
void DigestFileBuiltin(RValue* result, const RValue* args, const Digest& digest) {
    const char* name = Argument_GetString(args, 0);
    std::string hex;
    // The condition is evaluated first, so hex is already filled when its pointer is taken. A
    // missing name or an unreadable file passes a null pointer to the setter, which keeps failure
    // apart from a digest.
    RValue_SetString(result, name && DigestFile(digest, name, &hex) ? hex.c_str() : nullptr);
}

// The table's signature has no room for a choice of algorithm, so each name gets a thin routine
// that picks the helper and the digest.
BUILTIN(F_Md5StringUtf8) {
    (void)argc;
    DigestUtf8(result, args, kMd5);
}
BUILTIN(F_Md5StringUnicode) {
    (void)argc;
    DigestUnicode(result, args, kMd5);
}
BUILTIN(F_Md5File) {
    (void)argc;
    DigestFileBuiltin(result, args, kMd5);
}
BUILTIN(F_Sha1StringUtf8) {
    (void)argc;
    DigestUtf8(result, args, kSha1);
}
BUILTIN(F_Sha1StringUnicode) {
    (void)argc;
    DigestUnicode(result, args, kSha1);
}
BUILTIN(F_Sha1File) {
    (void)argc;
    DigestFileBuiltin(result, args, kSha1);
}

BUILTIN(F_Base64Encode) {
    (void)argc;
    const char* text = Argument_GetString(args, 0);
    // The length is that of a C string, so encoding stops at the first zero byte of the text.
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    // The buffer is read as a C string afterwards, so the size from the library has to include
    // room for the terminator, also when the length is 0.
    std::vector<char> out(size_t(Base64_EncodedSize(length)));
    Base64_Encode(text ? text : "", length, out.data());
    RValue_SetString(result, out.data());
}

BUILTIN(F_Base64Decode) {
    (void)argc;
    const char* text = Argument_GetString(args, 0);
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    // Three bytes for each four characters, plus four to spare for an incomplete last group and
    // the terminator. Eight characters get 10 bytes and decode to at most 6. The vector starts out
    // as zeros, so the unused tail ends the text.
    std::vector<uint8_t> out(size_t(3 * (length / 4) + 4));
    Base64_Decode(text ? text : "", int32_t(out.size()), out.data(), true);
    // The text ends at the first zero byte.
    RValue_SetString(result, reinterpret_cast<const char*>(out.data()));
}

// ---- Analytics (no back end here) -------------------------------------------------------------------

BUILTIN(F_AnalyticsEvent) {
    (void)result, (void)argc;
    (void)Argument_GetString(args, 0);
}

BUILTIN(F_AnalyticsEventExt) {
    (void)result;
    // Argument 0 is the event's name, and pairs follow it. Five arguments make two pairs, at 1 and
    // 2 and at 3 and 4; with four, the last one is left over and not checked. No arguments at all
    // give -1 / 2, which truncates to 0 pairs.
    const int pairs = (argc - 1) / 2;
    for (int i = 0; i < pairs; ++i) {
        if (args[1 + 2 * i].Kind() != kKindString || args[2 + 2 * i].Kind() != kKindNumber) {
            // The first bad pair ends the check, so a call shows at most one message however many
            // pairs are wrong.
            Error_Display("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// ---- Release mode and the application surface ----------------------------------------------------------

BUILTIN(F_QuillReleaseMode) {
    (void)result, (void)argc;
    Runner_SetReleaseMode(Argument_GetReal(args, 0) < 0.5);
}

BUILTIN(F_ApplicationSurfaceDrawEnable) {
    (void)result, (void)argc;
    // Script numbers serve as switches with 0.5 as the border: 1 is on, while 0 and exactly 0.5
    // are off.
    ApplicationSurface.drawEnabled = Argument_GetReal(args, 0) > 0.5;
}

BUILTIN(F_ApplicationSurfaceEnable) {
    (void)result, (void)argc;
    ApplicationSurfaceData& a = ApplicationSurface;
    // The current size is noted as the requested one only while the surface is still on, and
    // before the flag below changes. Without the test, a second call that disables it would
    // overwrite the remembered size with whatever the fields hold by then.
    if (Window_State.surfaceEnabled) {
        a.requestedWidth = a.width;
        a.requestedHeight = a.height;
    }
    Window_State.surfaceEnabled = Argument_GetReal(args, 0) > 0.5;
}

BUILTIN(F_ApplicationSurfaceIsEnabled) {
    UNUSED_BUILTIN_ARGS;
    SetBool(result, Window_State.surfaceEnabled);
}

BUILTIN(F_ApplicationGetPosition) {
    UNUSED_BUILTIN_ARGS;
    int32_t rect[4] = {};
    Window_GetApplicationRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    // The old value has to be released before kind and arr are overwritten, since nothing would
    // refer to it afterwards.
    RValue_FreeIfNeeded(result);
    result->flags = 0;
    result->kind = kKindArray;
    result->arr = SharedArray_Create(result, 4);
    // Filled from the last index down, so the first write already reaches the final length and no
    // later one lies beyond it.
    for (int32_t i = 3; i >= 0; --i) {
        RValue element;
        RValue_SetReal(&element, rect[i]);
        RValue_ArraySet(result, &element, i);
    }
}

// ---- Launcher -------------------------------------------------------------------------------------------

BUILTIN(F_VxqPlayerRun) {
    (void)result, (void)argc;
    // Only the game and the save folder are read, though the table lists four arguments. The
    // routine starts nothing itself: it records the request in ProcessState.
    const char* game = Argument_GetString(args, 0);
    const char* saveFolder = Argument_GetString(args, 1);
    ProcessStateData& p = ProcessState;
    // A copy in the save area takes precedence over one shipped with the program. A name found in
    // neither also gets a save-area path, so existence is not settled here.
    const bool bundleOnly = !LoadSave_SaveFileExists(game) && LoadSave_BundleFileExists(game);
    p.launchGame = bundleOnly ? BundlePath(game) : SaveAreaPath(game);
    p.launchSaveFolder = SaveAreaPath(saveFolder);
    p.launchSaveRoot = SaveAreaPath(Platform_GetSaveDirectory().c_str());
    // The running game's own path is kept with the request as the one to return to.
    p.launchReturnGame = GameFilePath;
    // Assigned in both cases, so an empty path also withdraws a request recorded earlier.
    p.launchRequested = !p.launchGame.empty();
    DebugConsole->Output("Launching game from vxq_player_run..\n");
}

BUILTIN(F_VxqPlayerRestarted) {
    UNUSED_BUILTIN_ARGS;
    SetBool(result, !ProcessState.restarted);
}

BUILTIN(F_VxqPlayerLaunchArgs) {
    UNUSED_BUILTIN_ARGS;
    RValue_SetString(result, RunOptions.launchArguments.c_str());
}

#undef BUILTIN
#undef UNUSED_BUILTIN_ARGS

// Rows whose routine reads nothing and answers a fixed value.
#define ROW(name, routine, argc) {name, routine, argc, 0, When::Always}

// Position is part of the meaning, since the rows are listed in binding order: do not sort or
// regroup them. Several names may share one routine, so a change to a routine reaches all its
// names. A count of -1 is used for the rows whose routines accept a varying number of arguments.
constexpr BuiltinRow kPlatformFunctions[] = {
    ROW("Vexo_AddVirtualKey", F_VirtualKeyAdd, 5),
    ROW("Vexo_DeleteVirtualKey", F_VirtualKeyDelete, 1),
    ROW("Vexo_ShowVirtualKey", F_VirtualKeyShow, 1),
    ROW("Vexo_HideVirtualKey", F_VirtualKeyHide, 1),
    ROW("virtual_key_add", F_VirtualKeyAdd, 5),
    ROW("virtual_key_delete", F_VirtualKeyDelete, 1),
    ROW("virtual_key_show", F_VirtualKeyShow, 1),
    ROW("virtual_key_hide", F_VirtualKeyHide, 1),
    ROW("Vexo_LoginAchievements", F_AchievementNothing, 0),
    ROW("Vexo_LogoutAchievements", F_AchievementNothing, 0),
    ROW("Vexo_PostAchievement", F_AchievementPost, 2),
    ROW("Vexo_PostScore", F_AchievementPostScore, 2),
    ROW("Vexo_AchievementsAvailable", F_AchievementAvailable, 0),
    ROW("achievement_available", F_AchievementAvailable, 0),
    ROW("achievement_post_score", F_AchievementPostScore, 2),
    ROW("achievement_post", F_AchievementPost, 2),
    ROW("achievement_increment", F_AchievementPost, 2),
    ROW("achievement_event", F_AchievementEvent, 1),
    ROW("achievement_login", F_AchievementNothing, 0),
    ROW("achievement_logout", F_AchievementNothing, 0),
    ROW("achievement_reset", F_AchievementNothing, 0),
    ROW("achievement_show_achievements", F_AchievementNothing, 0),
    ROW("achievement_show", F_AchievementShow, 2),
    ROW("achievement_show_leaderboards", F_AchievementNothing, 0),
    ROW("achievement_load_friends", F_AchievementNothing, 0),
    ROW("achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4),
    ROW("achievement_get_pic", F_AchievementGetPic, 1),
    ROW("achievement_get_info", F_AchievementGetInfo, 1),
    ROW("achievement_load_progress", F_AchievementLoadProgress, 0),
    ROW("achievement_send_challenge", F_AchievementSendChallenge, 5),
    ROW("achievement_get_challenges", F_AchievementNothing, 0),
    ROW("achievement_show_challenge_notifications", F_AchievementShowChallengeNotifications, 3),
    {"cloud_file_save", F_CloudFileSave, 2, 1, When::Always},
    {"cloud_string_save", F_CloudStringSave, 2, 1, When::Always},
    {"cloud_synchronise", F_CloudSynchronise, 0, 1, When::Always},
    ROW("Vexo_OpenURL", F_UrlOpen, 1),
    ROW("Vexo_OpenURL_ext", F_UrlOpen, 2),
    ROW("Vexo_OpenURL_full", F_UrlOpen, 3),
    ROW("url_open", F_UrlOpen, 1),
    ROW("url_open_ext", F_UrlOpen, 2),
    ROW("url_open_full", F_UrlOpen, 3),
    ROW("url_get_domain", F_UrlGetDomain, 1),
    ROW("Vexo_EnableAds", F_VexoEnableAds, 5),
    ROW("Vexo_DisableAds", F_StubNothing, 0),
    ROW("Vexo_LeaveRating", F_LeaveRating, 4),
    ROW("ads_enable", F_AdsEnable, 3),
    ROW("ads_disable", F_AdsDisable, 1),
    ROW("ads_event", F_StubReadText, 1),
    ROW("ads_event_preload", F_StubReadText, 1),
    ROW("ads_get_display_width", F_AdsGetDisplaySize, 1),
    ROW("ads_get_display_height", F_AdsGetDisplaySize, 1),
    ROW("ads_move", F_AdsMove, 3),
    ROW("ads_interstitial_available", F_StubZero, 0),
    ROW("ads_interstitial_display", F_StubZero, 0),
    ROW("ads_engagement_available", F_StubZero, 1),
    ROW("ads_engagement_launch", F_StubNothing, 1),
    ROW("ads_engagement_active", F_StubZero, 1),
    ROW("ads_setup", F_StubReadText, 2),
    ROW("ads_set_reward_callback", F_StubNothing, 1),
    ROW("clickable_add", F_StubNothing, 6),
    ROW("clickable_add_ext", F_StubNothing, 8),
    ROW("clickable_change", F_StubNothing, 4),
    ROW("clickable_change_ext", F_StubNothing, 5),
    ROW("clickable_delete", F_StubNothing, 1),
    ROW("clickable_exists", F_StubNothing, 1),
    ROW("clickable_set_style", F_StubNothing, 2),
    ROW("shop_leave_rating", F_LeaveRating, 4),
    ROW("Vexo_GetTimer", F_GetTimer, 0),
    ROW("Vexo_GetPlatform", F_Zero, 0),
    ROW("Vexo_GetDevice", F_MinusOne, 0),
    ROW("Vexo_GetCPUDetails", F_Zero, 0),
    ROW("Vexo_GetConfig", F_OsGetConfig, 0),
    ROW("get_timer", F_GetTimer, 0),
    ROW("os_get_config", F_OsGetConfig, 0),
    ROW("os_get_info", F_OsGetInfo, 0),
    ROW("os_get_language", F_OsGetLanguage, 0),
    ROW("os_get_region", F_OsGetRegion, 0),
    ROW("os_request_permission", F_Zero, 1),
    ROW("os_check_permission", F_Zero, 1),
    ROW("code_is_compiled", F_One, 0),
    ROW("display_get_dpi_x", F_DisplayGetDpiX, 0),
    ROW("display_get_dpi_y", F_DisplayGetDpiY, 0),
    ROW("display_set_gui_size", F_DisplaySetGuiSize, 2),
    ROW("display_get_gui_width", F_DisplayGetGuiWidth, 0),
    ROW("display_get_gui_height", F_DisplayGetGuiHeight, 0),
    ROW("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2),
    ROW("display_set_gui_maximize", F_DisplaySetGuiMaximise, 2),
    ROW("Vexo_OF_StartDashboard", F_StubNothing, 0),
    ROW("Vexo_OF_AddAchievement", F_StubReadTwoTexts, 2),
    ROW("Vexo_OF_AddLeaderboard", F_OpenFeintAddLeaderboard, 3),
    ROW("Vexo_OF_SendChallenge", F_StubReadThreeTexts, 3),
    ROW("Vexo_OF_SendInvite", F_StubReadText, 1),
    ROW("Vexo_OF_SendSocial", F_StubReadThreeTexts, 3),
    ROW("Vexo_OF_SetURL", F_StubReadText, 1),
    ROW("Vexo_OF_AcceptChallenge", F_StubEmptyText, 0),
    ROW("Vexo_OF_IsOnline", F_StubZero, 0),
    ROW("Vexo_OF_SendChallengeResult", F_OpenFeintSendResult, 2),
    ROW("openfeint_start", F_StubNothing, 0),
    ROW("achievement_map_achievement", F_StubReadTwoTexts, 2),
    ROW("achievement_map_leaderboard", F_OpenFeintAddLeaderboard, 3),
    ROW("openfeint_send_challenge", F_StubReadThreeTexts, 3),
    ROW("openfeint_send_invite", F_StubReadText, 1),
    ROW("openfeint_send_social", F_StubReadThreeTexts, 3),
    ROW("openfeint_set_url", F_StubReadText, 1),
    ROW("openfeint_accept_challenge", F_StubEmptyText, 0),
    ROW("achievement_login_status", F_StubZero, 0),
    ROW("openfeint_send_result", F_OpenFeintSendResult, 2),
    ROW("Vexo_MouseCheckButton", F_DeviceMouseCheckButton, 2),
    ROW("Vexo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2),
    ROW("Vexo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2),
    ROW("Vexo_MouseX", F_DeviceMouseX, 1),
    ROW("Vexo_MouseY", F_DeviceMouseY, 1),
    ROW("Vexo_MouseXRaw", F_DeviceMouseRawX, 1),
    ROW("Vexo_MouseYRaw", F_DeviceMouseRawY, 1),
    ROW("Vexo_GetTiltX", F_Zero, 0),
    ROW("Vexo_GetTiltY", F_Zero, 0),
    ROW("Vexo_GetTiltZ", F_Zero, 0),
    ROW("Vexo_IsKeypadOpen", F_Zero, 0),
    ROW("device_mouse_check_button", F_DeviceMouseCheckButton, 2),
    ROW("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2),
    ROW("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2),
    ROW("device_mouse_x", F_DeviceMouseX, 1),
    ROW("device_mouse_y", F_DeviceMouseY, 1),
    ROW("device_mouse_raw_x", F_DeviceMouseRawX, 1),
    ROW("device_mouse_raw_y", F_DeviceMouseRawY, 1),
    ROW("device_mouse_x_to_gui", F_DeviceMouseXToGui, 1),
    ROW("device_mouse_y_to_gui", F_DeviceMouseYToGui, 1),
    ROW("device_get_tilt_x", F_Zero, 0),
    ROW("device_get_tilt_y", F_Zero, 0),
    ROW("device_get_tilt_z", F_Zero, 0),
    ROW("device_is_keypad_open", F_Zero, 0),
    ROW("facebook_init", F_StubZero, 0),
    ROW("facebook_login", F_FacebookLogin, 2),
    ROW("facebook_status", F_FacebookStatus, 0),
    ROW("facebook_graph_request", F_StubZero, 4),
    ROW("facebook_dialog", F_StubZero, 3),
    ROW("facebook_logout", F_StubZero, 0),
    ROW("facebook_user_id", F_StubEmptyText, 0),
    ROW("facebook_accesstoken", F_StubEmptyText, 0),
    ROW("facebook_launch_offerwall", F_StubZero, 1),
    ROW("facebook_post_message", F_StubZero, 7),
    ROW("facebook_send_invite", F_StubZero, 5),
    ROW("facebook_check_permission", F_StubZero, 1),
    ROW("facebook_request_read_permissions", F_StubZero, 1),
    ROW("facebook_request_publish_permissions", F_StubZero, 1),
    ROW("Vexo_OSPauseEvent", F_OsIsPaused, 0),
    ROW("os_is_paused", F_OsIsPaused, 0),
    ROW("window_has_focus", F_WindowHasFocus, 0),
    ROW("base64_encode", F_Base64Encode, 1),
    ROW("base64_decode", F_Base64Decode, 1),
    ROW("md5_string_unicode", F_Md5StringUnicode, 1),
    ROW("md5_string_utf8", F_Md5StringUtf8, 1),
    ROW("md5_file", F_Md5File, 1),
    ROW("sha1_string_unicode", F_Sha1StringUnicode, 1),
    ROW("sha1_string_utf8", F_Sha1StringUtf8, 1),
    ROW("sha1_file", F_Sha1File, 1),
    ROW("os_is_network_connected", F_OsIsNetworkConnected, 0),
    ROW("os_powersave_enable", F_OsPowersaveEnable, 1),
    ROW("os_lock_orientation", F_OsLockOrientation, 1),
    ROW("analytics_event", F_AnalyticsEvent, 1),
    ROW("analytics_event_ext", F_AnalyticsEventExt, -1),
    ROW("winphone_tile_title", F_WinphoneTileTitle, 1),
    ROW("winphone_tile_count", F_WinphoneNotSupported, 1),
    ROW("winphone_tile_back_title", F_WinphoneTileTitle, 1),
    ROW("winphone_tile_back_content", F_WinphoneTileContent, 1),
    ROW("winphone_tile_back_content_wide", F_WinphoneTileContent, 1),
    ROW("winphone_tile_front_image", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_front_image_small", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_front_image_wide", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_back_image", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_back_image_wide", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_background_color", F_WinphoneNotSupported, 1),
    ROW("winphone_tile_background_colour", F_WinphoneNotSupported, 1),
    ROW("winphone_tile_icon_image", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_small_icon_image", F_WinphoneTileFilename, 1),
    ROW("winphone_tile_wide_content", F_WinphoneTileWideContent, 2),
    ROW("winphone_tile_cycle_images", F_WinphoneTileCycleImages, -1),
    ROW("winphone_tile_small_background_image", F_WinphoneTileFilename, 1),
    {"quill_release_mode", F_QuillReleaseMode, 1, 1, When::Always},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1, When::Always},
    ROW("application_get_position", F_ApplicationGetPosition, 0),
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 1, When::Always},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1, When::Always},
    ROW("vxq_player_run", F_VxqPlayerRun, 4),
    ROW("vxq_player_restarted", F_VxqPlayerRestarted, 0),
    ROW("vxq_player_launch_args", F_VxqPlayerLaunchArgs, 0),
    ROW("extension_stubfunc_real", F_StubZero, 0),
    ROW("extension_stubfunc_string", F_StubEmptyText, 0),
};
// Stops the build when a row is lost or added by accident. It checks the count only, so two
// swapped rows would pass. Change the number together with the table.
static_assert(std::size(kPlatformFunctions) == 188, "the platform family lists 188 names");
#undef ROW

}  // namespace

// The achievement cache is set up before it is loaded, and both happen before any name of this
// family is registered. The other-platform names are registered last, so they come after the 188
// rows above; moving that call would change the binding order.
void RegisterPlatformFunctions() {
    AchievementCache_Init();
    AchievementCache_Load();
    Achievements_MarkUnavailable();
    Builtin_RegisterTable(kPlatformFunctions);
    RegisterOtherPlatformFunctions();
}

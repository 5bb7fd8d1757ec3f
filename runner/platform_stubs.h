// runner/platform_stubs.h: built-ins of services that only other platforms have (advertising,
// clickable areas, ratings, OpenFeint, Facebook, Windows Phone and Windows 8 tiles, notifications,
// console and store services). Each reads its arguments as its row says, may print a line on the
// debug console, and answers a fixed value; no state is kept.
#pragma once

class CInstance;
struct RValue;

// Routines of the rows that sit in the platform family's own table.
#define PLATFORM_STUB(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
PLATFORM_STUB(F_StubNothing);        // no effect; result unset
PLATFORM_STUB(F_StubZero);           // real 0
PLATFORM_STUB(F_StubEmptyText);      // a string value with no text
PLATFORM_STUB(F_StubReadText);       // reads a text; unset
PLATFORM_STUB(F_StubReadTwoTexts);   // unset
PLATFORM_STUB(F_StubReadThreeTexts); // unset
PLATFORM_STUB(F_VexoEnableAds);
PLATFORM_STUB(F_LeaveRating);
PLATFORM_STUB(F_AdsEnable);
PLATFORM_STUB(F_AdsDisable);
PLATFORM_STUB(F_AdsGetDisplaySize);
PLATFORM_STUB(F_AdsMove);
PLATFORM_STUB(F_OpenFeintAddLeaderboard);
PLATFORM_STUB(F_OpenFeintSendResult);
PLATFORM_STUB(F_FacebookLogin);
PLATFORM_STUB(F_FacebookStatus);
PLATFORM_STUB(F_WinphoneTileTitle);     // the one-text tiles, by their parameter's name
PLATFORM_STUB(F_WinphoneTileContent);
PLATFORM_STUB(F_WinphoneTileFilename);
PLATFORM_STUB(F_WinphoneNotSupported);  // prints the not-supported line; unset
PLATFORM_STUB(F_WinphoneTileWideContent);
PLATFORM_STUB(F_WinphoneTileCycleImages);
#undef PLATFORM_STUB

// The 276 other-platform names, each answering real -1; they follow the platform family's table.
void RegisterOtherPlatformFunctions();
// The Windows 8 names: real 0 and "Windows8 functionality not supported".
void RegisterWin8Functions();
// The four local-notification names.
void InitPushFunctions();

// runner/platform_builtins.h: the platform family of built-ins: virtual keys, URLs, device, locale
// and display queries, digests and base64, GUI size, application surface and the launcher.
#pragma once

// Registers the family from its one table; the order is binding (a row's position is its id).
void RegisterPlatformFunctions();

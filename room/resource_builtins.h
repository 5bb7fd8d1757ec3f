// room/resource_builtins.h: registration of the resource family of built-ins.
#pragma once

// Registers the family in its order; the format number and version-2 mode must be known first.
void RegisterResourceFunctions();

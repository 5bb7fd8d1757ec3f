// core/script.h: the script table, as far as name resolution needs it.
#pragma once

// Index of the last script of that name, -1 when none.
int Script_IndexOf(const char* name);

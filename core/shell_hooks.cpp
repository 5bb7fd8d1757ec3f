// core/shell_hooks.cpp: the shell's hook table, with its do-nothing entries until the runner fills it.
#include "core/shell_hooks.h"

ShellHooks Shell_Hooks;

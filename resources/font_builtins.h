// resources/font_builtins.h: registration of the font built-ins within the resource family.
#pragma once

// Registers the font rows in the family's order.
void Font_RegisterBuiltins();

// resources/background_builtins.h: registration of the background built-ins within the resource family.
#pragma once

// Registers the background rows that apply to the game data's format, in the family's order.
void Background_RegisterBuiltins();

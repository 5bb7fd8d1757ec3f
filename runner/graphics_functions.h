// runner/graphics_functions.h: the graphics family of built-ins, registered from one table.
#pragma once

// Registers the family's 306 names in their fixed order (their ids follow it), once, during start-up.
void RegisterGraphicsFunctions();

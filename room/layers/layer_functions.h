// room/layers/layer_functions.h: the layer family of built-ins, registered from one table.
#pragma once

// Registers the family in its order (a row's position is its id).
void RegisterLayerFunctions();

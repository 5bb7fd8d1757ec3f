// net/network_builtins.h: the network family of built-ins.
#pragma once

// Marks every socket slot free, then registers the fifteen network built-ins in their fixed order.
void Network_RegisterBuiltins();

// library/buffer_builtins.h: the buffer_* built-ins and their asynchronous save and load groups.
#pragma once

// The buffer built-ins, in their fixed order.
void Buffer_RegisterBuiltins();

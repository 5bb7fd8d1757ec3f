// scriptobjects/resource_object.h: the global "resource" object: every asset's name mapped to its index.
#pragma once

// Puts a new "resource" object on the global object (script objects on, after the last chunk).
void JS_CreateResourceObject();

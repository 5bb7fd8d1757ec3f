// resources/texture_prefetch_builtins.h: the prefetch and flush built-ins of sprites and backgrounds, registered with the resource family.
#pragma once

// Declares the script built-ins that make the texture pages of sprites and backgrounds ahead of
// drawing or release them, all with the common built-in signature and their outcome in result.
struct RValue;
class CInstance;

void F_SpritePrefetch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteFlush(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The multi forms want args[0] to be an array of a single row holding numeric ids.
void F_SpritePrefetchMulti(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteFlushMulti(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundPrefetch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundFlush(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundPrefetchMulti(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundFlushMulti(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

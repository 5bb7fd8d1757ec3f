// room/resource_find.cpp: name look-ups of resource managers not yet built; each finds nothing.
#include "room/resource_find.h"

// TODO: the legacy sound table replaces this.
int Sound_Find(const char* /*name*/) { return -1; }
// TODO: the audio engine's sound-asset table replaces this.
int Audio_FindSound(const char* /*name*/) { return -1; }
// TODO: the background manager replaces this.
int Background_Find(const char* /*name*/) { return -1; }
// TODO: the path manager replaces this.
int Path_Find(const char* /*name*/) { return -1; }
// TODO: the font manager replaces this.
int Font_Find(const char* /*name*/) { return -1; }
// TODO: the timeline manager replaces this.
int TimeLine_Find(const char* /*name*/) { return -1; }
// TODO: the shader table replaces this.
int Shader_Find(const char* /*name*/) { return -1; }

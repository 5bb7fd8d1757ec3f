// world/instance_path.h: instances following paths: the motion step's advance and the "path_start" and "path_end" built-ins.
#pragma once

class CInstance;
struct RValue;

// Moves the instance along its path; true when the path's end was reached this step (the caller
// then performs End Of Path).
bool Instance_AdvancePath(CInstance* instance);

// Rows of the game family.
void F_PathStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// library/dll_builtins.h: the script built-ins over the native function table ("external_define" and the rest).
#pragma once

struct RValue;
class CInstance;

void F_ExternalDefine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine0(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine1(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine5(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine6(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine7(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine8(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall0(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall1(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall3(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall4(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall5(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall6(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall7(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall8(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

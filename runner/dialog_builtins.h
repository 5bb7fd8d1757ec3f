// runner/dialog_builtins.h: the message, question, query, login and file-name rows of the
// interaction family.
#pragma once

// Declares the dialog functions with one shared signature, so that they can be called through the
// same argument list and can forward to one another, as F_GetStringAsync does to
// F_GetIntegerAsync.
struct RValue;
class CInstance;

#define DIALOG_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
DIALOG_BUILTIN(F_ShowMessage);
DIALOG_BUILTIN(F_ShowQuestion);
DIALOG_BUILTIN(F_ShowMessageAsync);
DIALOG_BUILTIN(F_ShowQuestionAsync);
DIALOG_BUILTIN(F_ShowError);
DIALOG_BUILTIN(F_GetInteger);
DIALOG_BUILTIN(F_GetIntegerAsync);
DIALOG_BUILTIN(F_GetString);
DIALOG_BUILTIN(F_GetStringAsync);
DIALOG_BUILTIN(F_GetLoginAsync);
DIALOG_BUILTIN(F_GetOpenFilename);
DIALOG_BUILTIN(F_GetSaveFilename);
DIALOG_BUILTIN(F_GetOpenFilenameExt);
DIALOG_BUILTIN(F_GetSaveFilenameExt);
#undef DIALOG_BUILTIN

// scriptobjects/exceptions.h: the pending script exception, the unwinding to try handlers, Error objects and the throwers.
#pragma once

#include "core/rvalue.h"

class VxObjectBase;

// The thrown value while an exception is pending (undefined otherwise), and the pending flag.
const RValue* JS_PendingException();
bool JS_ExceptionPending();
// True while an exception is being carried to a handler.
bool JS_ExceptionUnwinding();
// Forgets the pending exception (tests and shutdown).
void JS_ClearException();

// Replaces the pending value with a copy of the value and unwinds.
void JS_Throw(const RValue* value);
// Moves control to the innermost try handler of the running code, or reports the uncaught exception.
void JS_UnwindException();

void JS_ThrowTypeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);

// An error object of the type into out (holding nothing): message from argument 0's text.
void JS_CreateErrorObject(const char* typeName, VxObjectBase* prototype, RValue* out, int argc, RValue* args);
// Forgets the error prototypes (shutdown).
void JS_ForgetErrorTypes();
// Makes the seven error types and puts their constructors on the global object.
void JS_InitErrorTypes();
// The prototype of an error type ("Error", "TypeError", ...), null before JS_InitErrorTypes.
VxObjectBase* JS_ErrorPrototype(const char* typeName);
// The built-in bound to functions the runtime leaves unimplemented: ReferenceError "unimplemented function".
void JS_Unimplemented(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);

// Support built-ins of the try statement and the test harness (registered with the operators).
void F_JS_TryHook(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void F_JS_TryUnhook(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void F_JS_Throw(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void F_JS_FinishCatch(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void F_JS_FinishFinally(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void F_JS_Print(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);
void F_JS_Fail(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);

// library/file_builtins.h: the file module: the binary, text and older file built-ins, and the module's one registration table.
#pragma once

#include "core/builtin_registry.h"

// Resets the slot tables and registers the module's built-ins in their fixed order.
void FileModule_Register();
// Game end: open files are written back (a failure is reported) and released; the asynchronous
// request list is emptied.
void FileModule_Shutdown();

// The file-system, file-name and process built-ins, and load_csv, registered by the table above.
void F_FileExists(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileDelete(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileRename(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileCopy(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DirectoryExists(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DirectoryCreate(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DirectoryDestroy(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileFindFirst(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileFindNext(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileFindClose(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FileAttributes(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FilenameName(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FilenamePath(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FilenameDir(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FilenameDrive(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FilenameExt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_FilenameChangeExt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ExecuteProgram(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ExecuteShell(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ParameterCount(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ParameterString(RValue*, CInstance*, CInstance*, int, RValue*);
void F_EnvironmentGetVariable(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ZipUnzip(RValue*, CInstance*, CInstance*, int, RValue*);
void F_LoadCsv(RValue*, CInstance*, CInstance*, int, RValue*);

#include <string>
#include <vector>

// The command line as parameter_count and parameter_string see it; the runner fills it at start-up.
extern std::vector<std::string> FileParameters;

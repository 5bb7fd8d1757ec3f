// tools/packer/bytecode_assembler.h: a small text assembler for bytecode, so that tests and fuzz seeds are bytecode written by us.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/packer/formwriter.h"

// One instruction per line, labels as "name:", comments after ";". Mnemonics carry the type
// suffixes of the listings (".d .f .i .l .b .v .s .e .u .~"):
//   push.d 1.5 | push.f 2 | push.i 70000 | push.e -3 | pushi 12 | push.s "text" | push.v self.x
//   push.l local.n | push.g global.g | push.b builtin.%room | push.b 1 (a bool) | push.l 5 (a long)
//   pop.v.v self.x | pop.v.i global.n | pop.i.v self.x | pop.e.v 4 0
//   add.i.v | sub.v.v | mul.d.d | ... | set.i.v lt (lt le eq ne ge gt, or a kind 0-15) | conv.i.v
//   add.v.v 256 (a number after an operator is its 16-bit field: 256 x mode)
//   dup.v 0 | popz.v | call.i name 2 | call.v 2 | ret.v | exit.i | break 65535
//   b label | bt label | bf label | pushenv label | pushenv.object label | popenv label | popenv.leave
// A variable is SCOPE.NAME, with "[]" after it when an array index is on the stack. SCOPE is self,
// other, all, noone, global, builtin, local, enclosing (a local of the scope chain), stack (popped
// from the stack), arg (NAME is the argument number; 256 x n + k is argument k of the call n
// scopes out) or a number (object index, instance id or another scope code). A NAME starting with
// "%" is a built-in variable.
// False with `why` set ("line N: ...") when the text cannot be assembled; code is then unchanged.
// Texts of push.s join `strings` (once each); code->name and the entry numbers are left alone.
bool Bytecode_Assemble(std::string_view text, FormCode* code, std::vector<std::string>* strings, std::string* why);

// tools/packer/chunk_extn.cpp: extension packages: package, file and function entries with their texts.
#include "tools/packer/chunk_writers.h"

namespace {

// {name; id; kind; return type; external name; argument count; argument types}.
void WriteFunction(CFormBuffer& out, const FormExtensionFunction& function) {
    out.PutText(function.name);
    out.Put32(function.id);
    out.Put32(function.kind);
    out.Put32(function.returnType);
    out.PutText(function.externalName);
    out.Put32(uint32_t(function.argumentTypes.size()));
    for (uint32_t type : function.argumentTypes) out.Put32(type);
}

// {file name; finalization name; initialization name; kind; function count; function offsets}.
void WriteFile(CFormBuffer& out, const FormExtensionFile& file) {
    out.PutText(file.fileName);
    out.PutTextOrNone(file.finalName);
    out.PutTextOrNone(file.initName);
    out.Put32(file.kind);
    ResourceList_Write(out, file.functions, [&](const FormExtensionFunction& function, uint32_t) { WriteFunction(out, function); });
}

}  // namespace

// {name; two kept texts; file count; file offsets} per package.
void Chunk_WriteEXTN(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.extensions, [&](const FormExtension& package, uint32_t) {
        out.PutText(package.name);
        out.PutTextOrNone(package.second);
        out.PutTextOrNone(package.third);
        ResourceList_Write(out, package.files, [&](const FormExtensionFile& file, uint32_t) { WriteFile(out, file); });
    });
}

// platform/extension_class.cpp: the extension package classes and the texts they own.
#include "platform/extension_class.h"

#include <cstdio>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "library/random.h"

namespace {

// Holds the data of an extension package, whose vectors own its files, and through them the
// functions and constants, so deleting a package frees the whole tree. Setters and destructors
// manage the texts through Replace, and both resize methods go through Resize.
constexpr int32_t kTempNameBound = 999;

// Frees the old text before copying the new one, so the text passed in must not point into the
// field's current value.
void Replace(const char** field, const char* text) {
    MemoryManager_Free(const_cast<char*>(*field));
    *field = String_Duplicate(text);
}

// Leaves no null item, so callers may use any index below n at once. Going from 2 to 5 keeps the
// first two objects and makes three.
template <typename T>
void Resize(std::vector<std::unique_ptr<T>>& items, size_t n) {
    items.resize(n);
    for (auto& item : items) {
        if (!item) item = std::make_unique<T>();
    }
}

}  // namespace

CExtensionConstant::~CExtensionConstant() {
    Replace(&name, nullptr);
    Replace(&value, nullptr);
}
void CExtensionConstant::SetName(const char* text) { Replace(&name, text); }
void CExtensionConstant::SetValue(const char* text) { Replace(&value, text); }

CExtensionFunction::~CExtensionFunction() {
    Replace(&name, nullptr);
    Replace(&externalName, nullptr);
}
void CExtensionFunction::SetName(const char* text) { Replace(&name, text); }
void CExtensionFunction::SetExternalName(const char* text) { Replace(&externalName, text); }

int32_t CExtensionFunction::GetArgumentType(int index) const {
    return index >= 0 && index < kArgumentTypes ? argumentTypes[index] : 2;
}

// An index outside 0 to 15 is ignored without notice, so the loader may pass on more types than
// fit.
void CExtensionFunction::SetArgumentType(int index, int32_t type) {
    if (index >= 0 && index < kArgumentTypes) argumentTypes[index] = type;
}

CExtensionFile::~CExtensionFile() {
    Replace(&fileName, nullptr);
    Replace(&initName, nullptr);
    Replace(&finalName, nullptr);
}
void CExtensionFile::SetFileName(const char* text) { Replace(&fileName, text); }
void CExtensionFile::SetInitName(const char* text) { Replace(&initName, text); }
void CExtensionFile::SetFinalName(const char* text) { Replace(&finalName, text); }
void CExtensionFile::ResizeFunctions(size_t n) { Resize(functions, n); }

CExtensionPackage::CExtensionPackage() {
    char temp[16];
    // Sixteen bytes hold "temp", the longest int of 11 characters and the terminator.
    std::snprintf(temp, sizeof temp, "temp%d", int(Random_Int(kTempNameBound)));
    SetName(temp);
}

CExtensionPackage::~CExtensionPackage() {
    Replace(&name, nullptr);
    Replace(&keptTexts[0], nullptr);
    Replace(&keptTexts[1], nullptr);
}
void CExtensionPackage::SetName(const char* text) { Replace(&name, text); }
void CExtensionPackage::SetKeptTexts(const char* second, const char* third) {
    Replace(&keptTexts[0], second);
    Replace(&keptTexts[1], third);
}
void CExtensionPackage::ResizeFiles(size_t n) { Resize(files, n); }

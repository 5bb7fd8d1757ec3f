// platform/extension_class.h: an extension package, its native files, their functions and constants.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CExtensionPackage;

// Each class owns its texts (memory-manager copies; null when absent).
class CExtensionConstant {
public:
    CExtensionConstant() = default;
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;
    virtual ~CExtensionConstant();

    void SetName(const char* text);
    void SetValue(const char* text);
    const char* name = nullptr;
    const char* value = nullptr;
};

class CExtensionFunction {
public:
    static constexpr int kArgumentTypes = 16;
    static constexpr int32_t kTextType = 1;        // any other type is a real
    static constexpr int32_t kCdeclKind = 12;      // any other kind is stdcall

    CExtensionFunction() = default;
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;
    virtual ~CExtensionFunction();

    void SetName(const char* text);
    void SetExternalName(const char* text);
    // Types past the 16th read as 2 and are not stored.
    int32_t GetArgumentType(int index) const;
    void SetArgumentType(int index, int32_t type);

    const char* name = nullptr;
    const char* externalName = nullptr;
    int32_t kind = 0;
    int32_t id = 0;
    int32_t argumentCount = -1;
    int32_t argumentTypes[kArgumentTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t returnType = 2;
    CExtensionPackage* package = nullptr;  // set when the package is bound
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;
    virtual ~CExtensionFile();

    void SetFileName(const char* text);
    void SetInitName(const char* text);
    void SetFinalName(const char* text);
    // Drops the functions above n and adds empty ones up to n.
    void ResizeFunctions(size_t n);

    const char* fileName = nullptr;
    int32_t kind = 0;  // kept, never read
    const char* initName = nullptr;
    const char* finalName = nullptr;
    std::vector<std::unique_ptr<CExtensionFunction>> functions;
    std::vector<std::unique_ptr<CExtensionConstant>> constants;  // the loader never fills it
};

class CExtensionPackage {
public:
    // Named "temp%d" with a random number below 999 until the loader names it.
    CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;
    virtual ~CExtensionPackage();

    void SetName(const char* text);
    void SetKeptTexts(const char* second, const char* third);
    // Drops the files above n and adds empty ones up to n.
    void ResizeFiles(size_t n);

    const char* name = nullptr;
    const char* keptTexts[2] = {nullptr, nullptr};  // stored from the chunk, never read
    std::vector<std::unique_ptr<CExtensionFile>> files;
};

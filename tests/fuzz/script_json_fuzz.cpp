// tests/fuzz/script_json_fuzz.cpp: the script objects' JSON.parse on arbitrary text, then JSON.stringify of what it made.
#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>

#include "core/error_report.h"
#include "core/object_base.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/json_objects.h"
#include "tests/fixtures/script_object_runtime.h"

volatile size_t TextSink;

namespace {

// The objects of the runtime itself, by table entry.
std::vector<VxObjectBase*> Baseline;

// A runtime with no game data: the global object and the prototypes, made once. A SyntaxError has
// no handler here: the report only marks the error instead of ending the process.
void StartRuntime() {
    static bool started = false;
    if (started) return;
    started = true;
    ErrorState.swallowErrors = true;
    ScriptObjectRuntime_Start();
    Baseline.assign(GlobalObjectTable.entries, GlobalObjectTable.entries + GlobalObjectTable.capacity);
}

// Frees the objects one input made.
void FreeNewObjects() {
    for (int32_t i = 0; i < GlobalObjectTable.capacity; ++i) {
        VxObjectBase* o = GlobalObjectTable.entries[i];
        if (o && (size_t(i) >= Baseline.size() || Baseline[size_t(i)] != o)) VxObjectBase_Free(o);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartRuntime();
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue value;
    if (Json_ParseText(text.c_str(), text.size(), &value)) {
        std::string encoded;
        Json_StringifyValue(&value, &encoded);
        TextSink = encoded.size();
        RValue_FreeIfNeeded(&value);
    }
    JS_ClearException();
    FreeNewObjects();
    return 0;
}

// library/ds/ds_map_secure.cpp: the machine-bound header, the secure text and the four secure save and load built-ins.
#include "library/ds/ds_map_secure.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "host/system/system_file.h"
#include "library/base64.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/json_convert.h"
#include "library/save_area.h"
#include "library/sha1.h"

// Saving goes from a map to JSON text, then to base64 placed behind a header derived from the
// machine identity; loading checks that header before it decodes the rest. The file and buffer
// built-ins differ only in where the bytes go or come from, and share one encoder and one decoder.
// Nothing is stored in the text about how its header was made: checking derives the header afresh,
// so both directions depend on the same identity and the same settings.
DsMapSecureSettings DsMapSecure_Settings;

namespace {

constexpr size_t kHeaderLength = 80;

// The digest stays in the context's state words, which the header code prints itself.
void Digest(const std::string& text, SHA1Context* context) {
    SHA1_Reset(context);
    SHA1_Input(context, text.c_str(), int32_t(text.size() + 1));  // the terminating zero byte too
    SHA1_Result(context);
}

}  // namespace

// With the default keys, identity "AB" gives position 65 % 2 = 1, so the odd key applies: 0x42 ^
// 0xC6 = 132, the code is "132" and the salted text "A132B".
std::string DsMapSecure_MakeHeader(const std::string& identity) {
    // An empty identity counts as one zero character, which keeps the modulo below from dividing
    // by zero.
    const size_t length = identity.empty() ? 1 : identity.size();
    const auto at = [&](size_t i) { return i < identity.size() ? uint8_t(identity[i]) : uint8_t(0); };
    // A position chosen by the identity's first character, a code from the character there.
    const size_t position = at(0) % length;
    const uint8_t key = position % 2 == 0 ? DsMapSecure_Settings.evenPositionKey : DsMapSecure_Settings.oddPositionKey;
    char code[8];
    // Two bytes combined by XOR stay within 0 to 255, so the code is three digits, zero-padded.
    std::snprintf(code, sizeof code, "%03d", (at(position) ^ key) % 1000);
    std::string salted = identity;
    salted.insert(std::min(position, salted.size()), code);
    SHA1Context a, b;
    Digest(salted, &a);
    Digest(code, &b);
    std::string header;
    char word[12];
    // Words of the two digests alternate, salted text first: 5 rounds of two 8-digit words make
    // the 80 characters. The zero padding keeps every word at full width.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(word, sizeof word, "%08x", a.state[i]);
        header += word;
        std::snprintf(word, sizeof word, "%08x", b.state[i]);
        header += word;
    }
    return header;
}

bool DsMapSecure_CheckHeader(const char* text, size_t length) {
    // This must come before the comparison, which reads 80 bytes whatever the length.
    if (length < kHeaderLength) return false;
    return std::memcmp(text, DsMapSecure_MakeHeader(System_MachineId()).data(), kHeaderLength) == 0;
}

std::string DsMapSecure_Encode(int32_t mapId) {
    std::string json = "{ }";
    Json_EncodeMapToText(mapId, &json);
    std::vector<char> base64(size_t(Base64_EncodedSize(int64_t(json.size()) + 1)));
    Base64_Encode(json.c_str(), int32_t(json.size() + 1), base64.data());
    return DsMapSecure_MakeHeader(System_MachineId()) + base64.data();
}

int32_t DsMapSecure_Decode(const uint8_t* bytes, size_t length) {
    if (!DsMapSecure_CheckHeader(reinterpret_cast<const char*>(bytes), length)) return -1;
    // The base64 part as a terminated text; decoding stops at its first character outside the alphabet.
    const std::string body(reinterpret_cast<const char*>(bytes) + kHeaderLength, length - kHeaderLength);
    // Four characters carry three bytes, and the extra 4 leave slack: a body of 8 gives 27 / 4 + 4
    // = 10 for 6 decoded bytes.
    const size_t capacity = 3 * (length - kHeaderLength + 1) / 4 + 4;
    std::vector<uint8_t> decoded(capacity, 0);
    Base64_Decode(body.c_str(), int32_t(capacity), decoded.data(), true);
    // The JSON reader gets no length, so the last byte is forced to zero to end the text.
    decoded.back() = 0;
    return Json_DecodeToMap(reinterpret_cast<const char*>(decoded.data()), -1);
}

void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The result stays 0 even when the write fails; only the console tells.
    RValue_AssignReal(result, 0.0);
    const int32_t id = Argument_GetInt32(args, 0);
    const char* name = Argument_GetString(args, 1);
    const std::string text = DsMapSecure_Encode(id);
    if (!name || !LoadSave_WriteFile(name, text.data(), text.size()))
        OutputConsole->Output("ds_map_secure_save: could not write \"%s\"\n", name ? name : "");
}

void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    if (!name) return;
    const std::string path = SaveAreaPath(name);
    if (path.empty() || path.size() > 1024) return;
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!bytes) return;
    RValue_AssignReal(result, DsMapSecure_Decode(bytes, size));
    // The block can go now, since decoding worked on its own copy of the body.
    MemoryManager_Free(bytes);
}

void F_DsMapSecureLoadBuffer(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    IBuffer* buffer = Buffer_Get(Argument_GetInt32(args, 0));
    if (!buffer || buffer->size < int32_t(kHeaderLength)) return;
    std::vector<uint8_t> bytes(size_t(buffer->size), 0);
    const int32_t got = buffer->ReadBytes(bytes.data(), 1, int32_t(kHeaderLength));
    if (got < int32_t(kHeaderLength)) return;
    const int32_t rest = buffer->ReadBytes(bytes.data() + kHeaderLength, 1, buffer->size - int32_t(kHeaderLength));
    // Only bytes actually read count towards the length; a failed or empty second read leaves the
    // header alone.
    RValue_AssignReal(result, DsMapSecure_Decode(bytes.data(), kHeaderLength + size_t(rest > 0 ? rest : 0)));
}

void F_DsMapSecureSaveBuffer(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, 0.0);
    const int32_t mapId = Argument_GetInt32(args, 0);
    const int32_t bufferId = Argument_GetInt32(args, 1);
    const std::string text = DsMapSecure_Encode(mapId);
    IBuffer* buffer = Buffer_Get(bufferId);
    if (!buffer) {
        Error_Fatal("Illegal Buffer Index %d", bufferId);
        RValue_AssignReal(result, -1.0);
        return;
    }
    RValue value;
    RValue_InitString(&value, text.c_str());
    RValue_AssignReal(result, buffer->Write(buffer_text, &value));
    RValue_Free(&value);
}

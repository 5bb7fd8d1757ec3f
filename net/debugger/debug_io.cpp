// net/debugger/debug_io.cpp: the request reader's texts and byte runs, and the reply writer's strings.
#include "net/debugger/debug_io.h"

std::string DebugReader::Text() {
    const uint32_t n = U32();
    if (n > Left()) {
        isShort = true;
        at = end;
        return std::string();
    }
    std::string text(reinterpret_cast<const char*>(at), n);
    at += n;
    // The count includes the NUL; a text may also stop at an earlier one.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

std::vector<uint8_t> DebugReader::Bytes(uint32_t count) {
    if (count > Left()) {
        isShort = true;
        count = uint32_t(Left());
    }
    std::vector<uint8_t> out(at, at + count);
    at += count;
    return out;
}

uint32_t DebugReader::Fits(uint32_t count, uint32_t entryBytes) const {
    const size_t most = entryBytes ? Left() / entryBytes : Left();
    return count > most ? uint32_t(most) : count;
}

void DebugWriter::String(const char* text) {
    if (!text) text = "<null>";
    const size_t length = std::strlen(text);
    U32(uint32_t(length + 1));
    Put(text, length + 1);
}

// host/steam/steam_record_file.cpp: reading and writing the local service's record files.
#include "host/steam/steam_record_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Turns records into lines of tab-separated fields and back. SteamRecordFile_Write passes each
// field through Escape, so a raw tab or line end in the file can only be a separator.
// SteamRecordFile_Read can therefore cut at line ends first and leave tabs and escapes to Split,
// which must undo exactly what Escape does.
std::string Escape(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

SteamRecord Split(const std::string& line) {
    SteamRecord fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // Takes the pair in one step: backslash, backslash, t gives a backslash and a plain t,
            // not a tab.
            const char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

std::vector<SteamRecord> SteamRecordFile_Read(const std::string& path) {
    std::vector<SteamRecord> records;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) records.push_back(Split(line));
    }
    return records;
}

bool SteamRecordFile_Write(const std::string& path, const std::vector<SteamRecord>& records) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const SteamRecord& record : records) {
            for (size_t i = 0; i < record.size(); ++i) out << (i ? "\t" : "") << Escape(record[i]);
            out << '\n';
        }
        out.flush();
        // A failed open or write ends here, before the rename, so the old file stays.
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

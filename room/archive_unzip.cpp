// room/archive_unzip.cpp: zip extraction through libzip (read-only), refusing entries that would land outside the target folder.
// libzip, and the cryptography library it brings, is loaded by the first extraction rather than by every start.
#include "room/archive_unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "core/console.h"
#include "host/system/system_library.h"

namespace {

// The calls extraction makes, found in the library when it is loaded.
struct ZipCalls {
    zip_t* (*fdopen)(int fd, int flags, int* error);
    zip_int64_t (*getNumEntries)(zip_t* archive, zip_flags_t flags);
    const char* (*getName)(zip_t* archive, zip_uint64_t index, zip_flags_t flags);
    void (*statInit)(zip_stat_t* stat);
    int (*statIndex)(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat);
    zip_file_t* (*fopenIndex)(zip_t* archive, zip_uint64_t index, zip_flags_t flags);
    zip_int64_t (*fread)(zip_file_t* file, void* buffer, zip_uint64_t bytes);
    int (*fclose)(zip_file_t* file);
    void (*discard)(zip_t* archive);
};
ZipCalls Zip;

const SystemLibrarySymbol kZipSymbols[] = {
    {"zip_fdopen", reinterpret_cast<void**>(&Zip.fdopen)},
    {"zip_get_num_entries", reinterpret_cast<void**>(&Zip.getNumEntries)},
    {"zip_get_name", reinterpret_cast<void**>(&Zip.getName)},
    {"zip_stat_init", reinterpret_cast<void**>(&Zip.statInit)},
    {"zip_stat_index", reinterpret_cast<void**>(&Zip.statIndex)},
    {"zip_fopen_index", reinterpret_cast<void**>(&Zip.fopenIndex)},
    {"zip_fread", reinterpret_cast<void**>(&Zip.fread)},
    {"zip_fclose", reinterpret_cast<void**>(&Zip.fclose)},
    {"zip_discard", reinterpret_cast<void**>(&Zip.discard)},
};

bool ZipLoaded() {
    static const std::string failure =
        SystemLibrary_Load("libzip.so.4", kZipSymbols, std::size(kZipSymbols));
    if (!failure.empty()) OutputConsole->Output("UNZIP: %s\n", failure.c_str());
    return failure.empty();
}

constexpr size_t kMaxPathBytes = 1023;
constexpr size_t kReadBlockBytes = 64 * 1024;

// The entry's path below the target folder, "/"-separated (script names use either separator) and
// without "." or ".." parts; "" when the name is absolute or climbs out of the folder.
std::string InsidePath(const char* name) {
    std::string text = name ? name : "";
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (text.empty() || text.front() == '/') return "";
    const std::filesystem::path normal = std::filesystem::path(text).lexically_normal();
    if (normal.empty() || normal == "." || *normal.begin() == "..") return "";
    return normal.generic_string();
}

// True when a part of the path below the folder is a symbolic link that is already there: writing
// through it could land anywhere.
bool PassesThroughLink(const std::string& folder, const std::string& inside) {
    std::filesystem::path at(folder);
    std::error_code error;
    for (const auto& part : std::filesystem::path(inside)) {
        at /= part;
        const auto status = std::filesystem::symlink_status(at, error);
        if (error) return false;  // not there yet: nothing below it is either
        if (std::filesystem::is_symlink(status)) return true;
    }
    return false;
}

// Reads the whole entry into the open file in blocks; false when a read fails or the entry ends
// before its stated size, or a write fails.
bool CopyEntry(zip_file_t* entry, zip_uint64_t size, FILE* out, bool* writeFailed) {
    static char block[kReadBlockBytes];
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_uint64_t want = std::min<zip_uint64_t>(size - done, kReadBlockBytes);
        const zip_int64_t got = Zip.fread(entry, block, want);
        if (got <= 0) return false;
        if (zip_uint64_t(got) < want) std::printf("read underflow detected");
        if (std::fwrite(block, 1, size_t(got), out) != size_t(got)) {
            *writeFailed = true;
            return false;
        }
        done += zip_uint64_t(got);
    }
    return true;
}

// One file entry of a size above 0 written to its path; a failed write leaves no partial file.
void ExtractEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, const std::string& path) {
    zip_file_t* entry = Zip.fopenIndex(archive, index, 0);
    std::error_code error;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    // No following of a link made since the check.
    const int fd = entry ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !out) close(fd);
    bool writeFailed = entry != nullptr && out == nullptr;
    bool copied = false;
    if (out) {
        copied = CopyEntry(entry, size, out, &writeFailed);
        if (std::fclose(out) != 0) writeFailed = true;
        if (!copied || writeFailed) std::remove(path.c_str());
    }
    if (entry) Zip.fclose(entry);
    if (writeFailed) {
        OutputConsole->Output("UNZIP: Failed to write compressed file entry :o");
    } else if (!copied) {
        OutputConsole->Output("UNZIP: entry %s could not be read\n", path.c_str());
    }
}

// The archive opened without waiting: a pipe or a device given as the archive would block the open
// or the reads forever, so only a regular file is handed to libzip.
zip_t* OpenArchive(const char* path, int* openError) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    zip_t* archive = Zip.fdopen(fd, ZIP_RDONLY, openError);
    if (!archive) close(fd);
    return archive;
}

}  // namespace

int32_t Archive_Unzip(const char* archivePath, const char* targetFolder, char* names, int32_t nameCount,
                      int32_t nameStride) {
    return Archive_UnzipWithin(archivePath, targetFolder, names, nameCount, nameStride, kArchiveLimits);
}

int32_t Archive_UnzipWithin(const char* archivePath, const char* targetFolder, char* names, int32_t nameCount,
                            int32_t nameStride, const ArchiveLimits& limits) {
    int openError = 0;
    zip_t* archive = archivePath && ZipLoaded() ? OpenArchive(archivePath, &openError) : nullptr;
    if (!archive) {
        OutputConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const std::string folder = targetFolder ? targetFolder : "";
    const zip_int64_t count = Zip.getNumEntries(archive, 0);
    uint64_t written = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (i >= limits.entries) {
            OutputConsole->Output("UNZIP: stopping after %lld entries\n", static_cast<long long>(limits.entries));
            break;
        }
        const char* entryName = Zip.getName(archive, zip_uint64_t(i), 0);
        const std::string inside = InsidePath(entryName);
        const std::string path = folder + "/" + inside;
        if (names && nameStride > 0 && i < nameCount) {
            std::snprintf(names + size_t(i) * size_t(nameStride), size_t(nameStride), "%s",
                          inside.empty() ? "" : path.c_str());
        }
        if (inside.empty()) {
            OutputConsole->Output("UNZIP: refusing entry %s: it leads outside the target folder\n",
                                  entryName ? entryName : "(unnamed)");
            continue;
        }
        zip_stat_t stat;
        Zip.statInit(&stat);
        const bool sized = Zip.statIndex(archive, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        if (!sized || stat.size == 0) {
            continue;
        }
        if (path.size() > kMaxPathBytes) {
            OutputConsole->Output("UNZIP: Failed to write compressed file entry :o");
            continue;
        }
        if (PassesThroughLink(folder, inside)) {
            OutputConsole->Output("UNZIP: refusing entry %s: it leads through a symbolic link\n", inside.c_str());
            continue;
        }
        if (stat.size > limits.bytes - written) {
            OutputConsole->Output("UNZIP: stopping at entry %s: more than %llu bytes in all\n", inside.c_str(),
                                  static_cast<unsigned long long>(limits.bytes));
            break;
        }
        // The stated size bounds what is written: the copy never goes past it.
        written += stat.size;
        ExtractEntry(archive, zip_uint64_t(i), stat.size, path);
    }
    Zip.discard(archive);
    return count > 0 ? int32_t(count) : 0;
}

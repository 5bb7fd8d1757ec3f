// host/system/system_file.cpp: regular-file opens and bounded whole-file reads over POSIX descriptors, and the machine id.
#include "host/system/system_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Opens regular files and reads them by offset or whole. System_OpenRegularFile checks the type by
// path and again on the open descriptor, whose size it reports; on success the caller must close
// that descriptor. System_ReadFile joins it with System_ReadAt, and System_MachineId reads its
// candidates through System_ReadFile.
int System_OpenRegularFile(const char* path, uint64_t* size, const char** whyNot) {
    if (whyNot) *whyNot = nullptr;
    struct stat info {};
    if (!path || !*path || stat(path, &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) {
        if (whyNot) *whyNot = "not a regular file";
        return -1;
    }
    // Non-blocking as well: the name may have been swapped for a pipe since the check.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (whyNot) *whyNot = "not a regular file";
        close(fd);
        return -1;
    }
    *size = uint64_t(info.st_size);
    return fd;
}

bool System_ReadAt(int fd, void* out, size_t size, uint64_t offset) {
    auto* at = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t got = pread(fd, at, size, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended early, for example because it shrank after its size was taken.
        if (got <= 0) return false;
        at += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

bool System_IsReadableFile(const char* path) {
    struct stat info {};
    return path && *path && stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

bool System_ReadFile(const char* path, std::vector<uint8_t>* bytes, uint64_t limit) {
    uint64_t size = 0;
    const int fd = System_OpenRegularFile(path, &size);
    if (fd < 0) return false;
    // Compared before the buffer grows, so an oversized file costs no memory.
    bool ok = size <= limit;
    if (ok) {
        const size_t start = bytes->size();
        bytes->resize(start + size_t(size));
        ok = System_ReadAt(fd, bytes->data() + start, size_t(size), 0);
        // Cuts off the partly filled tail, leaving the bytes the caller already had.
        if (!ok) bytes->resize(start);
    }
    close(fd);
    return ok;
}

// Trailing blanks and line ends are trimmed first, so a file holding only those counts as empty
// and the next path is tried.
std::string System_MachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::vector<uint8_t> bytes;
        if (!System_ReadFile(path, &bytes)) continue;
        std::string id(bytes.begin(), bytes.end());
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) return id;
    }
    return "NOT SUPPORTED";
}

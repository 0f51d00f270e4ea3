// regular_file.cpp — open without blocking, check the kind of file, then read normally.
#include "image/regular_file.h"

#include <fcntl.h>     // open, fcntl: O_NONBLOCK lets a FIFO open without a writer
#include <sys/stat.h>  // fstat: the kind of file actually opened, links followed
#include <unistd.h>    // close

#include <cerrno>
#include <cstring>

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

}  // namespace

FILE* open_regular_file(const char* path, std::string& why, int* open_error) {
    if (open_error) *open_error = 0;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (open_error) *open_error = errno;
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        why = kind_of(info.st_mode);
        close(fd);
        return nullptr;
    }
    // Back to ordinary blocking reads for the file's contents.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        why = std::strerror(errno);
        close(fd);
    }
    return file;
}

// output_file.cpp — temporary files made new beside their names, and the rule of what an output
// may replace.
#include "image/output_file.h"

#include <fcntl.h>     // open: O_EXCL | O_NOFOLLOW for the temporary file, O_NONBLOCK to read a header
#include <sys/stat.h>  // lstat, fstat: what stands under a name
#include <unistd.h>    // close, read, unlink

#include <cerrno>
#include <cstdio>  // rename
#include <cstring>

namespace {

// What a name holds that is not a regular file, as the messages say it.
const char* kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

int errno_for(mode_t mode) {
    if (S_ISLNK(mode)) return ELOOP;
    if (S_ISDIR(mode)) return EISDIR;
    return EEXIST;
}

std::string left_as_it_is(const std::string& name, const std::string& what) {
    return name + " exists and is " + what + "; it is left as it is";
}

// Why nothing may be written under the temporary name part: empty when it is free or holds a
// regular file (the link itself is looked at, never what it points at).
std::string part_in_the_way(const std::string& part, int& error) {
    struct stat info {};
    if (lstat(part.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    error = errno_for(info.st_mode);
    return left_as_it_is(part, kind_of(info.st_mode));
}

size_t read_head(int fd, unsigned char* head, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, head + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

// Whether a file opening with these bytes is of the format: the PNG signature; a P6 (or
// plain P3) header; an MP4's ftyp box after its 32-bit size; the EBML header's identifier.
bool has_header(const unsigned char* head, size_t got, OutputFormat format) {
    switch (format) {
    case OutputFormat::png: return got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0;
    case OutputFormat::ppm:
        return got >= 3 && head[0] == 'P' && (head[1] == '6' || head[1] == '3') &&
               std::strchr(" \t\r\n#", head[2]) != nullptr && head[2] != '\0';
    case OutputFormat::mp4: return got >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
    case OutputFormat::matroska: return got >= 4 && std::memcmp(head, "\x1A\x45\xDF\xA3", 4) == 0;
    }
    return false;
}

const char* format_words(OutputFormat format) {
    switch (format) {
    case OutputFormat::png: return "not a PNG picture";
    case OutputFormat::ppm: return "not a PPM picture";
    case OutputFormat::mp4: return "not an MP4 video";
    case OutputFormat::matroska: return "not a Matroska video";
    }
    return "not of its kind";
}

}  // namespace

std::string part_name(const std::string& path) { return path + ".part"; }

OutputTarget output_target(const std::string& path, std::string& why) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return OutputTarget::renamed;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return OutputTarget::in_place;
    why = left_as_it_is(path, kind_of(info.st_mode));
    errno = errno_for(info.st_mode);
    return OutputTarget::refused;
}

PartFile::~PartFile() { discard(); }

bool PartFile::create(const std::string& path, std::string& why) {
    discard();
    path_ = path;
    part_ = part_name(path);
    int error = 0;
    if (const std::string blocked = part_in_the_way(part_, error); !blocked.empty()) {
        why = blocked;
        errno = error;
        return false;
    }
    // A regular file here is a killed run's leftover: its name goes, and the file is made new.
    if (unlink(part_.c_str()) != 0 && errno != ENOENT) {
        why = "cannot remove the leftover " + part_ + ": " + std::strerror(errno);
        return false;
    }
    fd_ = open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // Something took the name since it was looked at: say what, as above, and leave it.
        const int err = errno;
        const std::string blocked = err == EEXIST || err == ELOOP ? part_in_the_way(part_, error) : "";
        why = blocked.empty() ? std::string(std::strerror(err)) : blocked;
        errno = blocked.empty() ? err : error;
        return false;
    }
    struct stat info {};
    fstat(fd_, &info);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    made_ = true;
    return true;
}

int PartFile::take_fd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool PartFile::still_ours() const {
    struct stat info {};
    return lstat(part_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == device_ &&
           info.st_ino == inode_;
}

bool PartFile::commit(std::string& why) {
    if (fd_ >= 0 && close(take_fd()) != 0) {
        why = std::strerror(errno);
        discard();
        return false;
    }
    if (!made_) {
        why = std::strerror(errno = ENOENT);
        return false;
    }
    if (!still_ours()) {
        made_ = false;  // not ours to remove
        why = part_ + " was replaced while it was written; it is left as it is";
        errno = EEXIST;
        return false;
    }
    if (std::rename(part_.c_str(), path_.c_str()) != 0) {
        why = std::strerror(errno);
        discard();
        return false;
    }
    made_ = false;
    return true;
}

void PartFile::discard() {
    const int err = errno;
    if (fd_ >= 0) close(take_fd());
    if (made_ && still_ours()) unlink(part_.c_str());
    made_ = false;
    errno = err;
}

std::string output_blocked(const std::string& path, OutputFormat format) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        // Only a regular file is opened: a FIFO or a device would block or be consumed.
        if (!S_ISREG(info.st_mode)) return left_as_it_is(path, format_words(format));
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return path + " exists and cannot be read (" + std::strerror(errno) + "); it is left as it is";
        unsigned char head[8];
        const size_t got = read_head(fd, head, sizeof head);
        close(fd);
        if (!has_header(head, got, format)) return left_as_it_is(path, format_words(format));
    }
    int error = 0;
    return part_in_the_way(part_name(path), error);
}

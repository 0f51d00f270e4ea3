// output_path.cpp — checks of an output file before any frame is rendered: its folder, its
// kind, the picture format its name asks for, and that a video replaces only a video.
#include <fcntl.h>     // open: the header of an existing video, never blocking on a FIFO
#include <sys/stat.h>  // stat: is the output or its folder a folder
#include <unistd.h>    // access: may the folder be written

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/render/render.h"

namespace {

std::string lower_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An ISO base media file (MP4) opens with its ftyp box: a 32-bit size, then "ftyp".
bool has_mp4_header(int fd) {
    char head[8];
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got == sizeof head && std::memcmp(head + 4, "ftyp", 4) == 0;
}

}  // namespace

PictureFormat picture_format(const char* path) {
    const std::string ext = lower_extension(path);
    if (ext == ".png") return PictureFormat::png;
    if (ext == ".ppm") return PictureFormat::ppm;
    return PictureFormat::unknown;
}

bool check_output_path(const char* path) {
    const std::string out = path;
    if (out.empty() || out.back() == '/' || is_folder(out)) {
        std::fprintf(stderr, "zolm-render: %s is a folder, not a file name\n", path);
        return false;
    }
    const size_t slash = out.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
    if (!is_folder(folder)) {
        std::fprintf(stderr, "zolm-render: cannot write %s: the folder %s does not exist\n", path, folder.c_str());
        return false;
    }
    // The file is written beside its name first and renamed, so the folder must take new files.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "zolm-render: cannot write %s: the folder %s is not writable\n", path, folder.c_str());
        return false;
    }
    return true;
}

bool check_video_name(const char* path) {
    if (lower_extension(path) == ".mp4") return true;
    std::fprintf(stderr, "zolm-render: %s: the video is an MP4; name it .mp4\n", path);
    return false;
}

bool check_replaceable_video(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return true;  // nothing there to lose
    // Only a regular file is opened: a FIFO or a device would block or be consumed.
    const int fd = S_ISREG(info.st_mode) ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (S_ISREG(info.st_mode) && fd < 0) {
        std::fprintf(stderr, "zolm-render: %s exists and cannot be read (%s); it is left as it is\n", path,
                     std::strerror(errno));
        return false;
    }
    const bool video = fd >= 0 && has_mp4_header(fd);
    if (fd >= 0) close(fd);
    if (!video)
        std::fprintf(stderr, "zolm-render: %s exists and is not an MP4 video; it is left as it is\n", path);
    return video;
}

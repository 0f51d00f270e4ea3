// output_path.cpp — checks of an output file before any frame is rendered: its folder, its
// kind, the picture format its name asks for, that an output replaces only a file of its own
// format, and the folder of a picture sequence.
#include <dirent.h>    // opendir: is a sequence's folder empty
#include <sys/stat.h>  // stat: is the output or its folder a folder; mkdir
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

// The folder a path lies in: "." for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether new files can be made in folder; false after "zolm-render: cannot <verb> <path>: ...".
bool takes_new_files(const std::string& folder, const char* verb, const char* path) {
    if (!is_folder(folder)) {
        std::fprintf(stderr, "zolm-render: cannot %s %s: the folder %s does not exist\n", verb, path, folder.c_str());
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "zolm-render: cannot %s %s: the folder %s is not writable\n", verb, path, folder.c_str());
        return false;
    }
    return true;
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
    // The file is written beside its name first and renamed, so the folder must take new files.
    return takes_new_files(folder_of(out), "write", path);
}

bool check_video_name(const char* path, VideoQuality quality) {
    const bool master = quality == VideoQuality::lossless;
    if (lower_extension(path) == (master ? ".mkv" : ".mp4")) return true;
    if (master)
        std::fprintf(stderr, "zolm-render: %s: the lossless master is a Matroska file; name it .mkv\n", path);
    else
        std::fprintf(stderr, "zolm-render: %s: the video is an MP4; name it .mp4\n", path);
    return false;
}

bool check_replaceable(const char* path, OutputFormat format) {
    const std::string blocked = output_blocked(path, format);
    if (!blocked.empty()) std::fprintf(stderr, "zolm-render: %s\n", blocked.c_str());
    return blocked.empty();
}

bool prepare_sequence_folder(const char* path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!is_folder(folder)) {
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0) {
            std::fprintf(stderr, "zolm-render: %s exists and is not a folder\n", path);
            return false;
        }
        if (!takes_new_files(folder_of(folder), "make", path)) return false;
        if (mkdir(folder.c_str(), 0777) == 0) return true;
        std::fprintf(stderr, "zolm-render: cannot make %s: %s\n", path, std::strerror(errno));
        return false;
    }
    DIR* dir = opendir(folder.c_str());
    bool empty = dir != nullptr;
    for (const dirent* entry; dir && empty && (entry = readdir(dir));)
        empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
    if (dir) closedir(dir);
    if (!empty) {
        std::fprintf(stderr, "zolm-render: %s is not empty; give a new or empty folder for the frames\n", path);
        return false;
    }
    return takes_new_files(folder, "write into", path);
}

// output_path.cpp — checks of an output file before any frame is rendered: its folder, its
// kind, the picture format its name asks for.
#include <sys/stat.h>  // stat: is the output or its folder a folder
#include <unistd.h>    // access: may the folder be written

#include <cctype>
#include <cstdio>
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

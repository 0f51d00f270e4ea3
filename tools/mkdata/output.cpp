// output.cpp — temporary-name-then-rename writes for the generated files.
#include "tools/mkdata/output.h"

#include <unistd.h>  // getpid: a temporary name no other generator run will pick

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/image.h"

namespace mk {

namespace {

std::string temporary_name(const std::string& path) {
    return path + ".tmp" + std::to_string(getpid());
}

// Moves a finished temporary file to its final name; removes it when that fails.
bool commit(const std::string& tmp, const std::string& path, std::string& error) {
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool make_folder(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
}

bool write_picture(const std::string& path, const Picture& picture, std::string& error) {
    const std::string tmp = temporary_name(path);
    // save_image only reads through the record; the cast is for its non-const pixel pointer.
    const Image image{picture.width, picture.height, const_cast<uint32_t*>(picture.pixels.data())};
    errno = 0;
    if (!save_image(image, tmp.c_str(), print_diagnostic)) {
        error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        std::remove(tmp.c_str());
        return false;
    }
    return commit(tmp, path, error);
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    const std::string tmp = temporary_name(path);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int write_errno = errno;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(write_errno ? write_errno : errno);
        std::remove(tmp.c_str());
        return false;
    }
    return commit(tmp, path, error);
}

}  // namespace mk

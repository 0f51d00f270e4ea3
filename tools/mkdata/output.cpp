// output.cpp — the generated files, each written under a temporary name made new beside it and
// renamed into place.
#include "tools/mkdata/output.h"

#include <unistd.h>  // write, close

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "diag/diagnostics.h"
#include "image/image.h"
#include "image/output_file.h"

namespace mk {

namespace {

// "cannot write <path>: <reason>", or the reason alone when it already names the file.
std::string cannot_write(const std::string& path, const std::string& reason) {
    return reason.rfind(path, 0) == 0 ? reason : "cannot write " + path + ": " + reason;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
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
    // save_image only reads through the record; the cast is for its non-const pixel pointer.
    const Image image{picture.width, picture.height, const_cast<uint32_t*>(picture.pixels.data())};
    std::vector<Diagnostic> reported;
    if (save_image(image, path.c_str(), collect_into(reported))) return true;
    const std::string prefix = "save_image failed: ";
    std::string reason = reported.empty() ? std::strerror(errno) : reported.back().message;
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    error = cannot_write(path, reason);
    return false;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::string why;
    PartFile part;
    if (output_target(path, why) == OutputTarget::refused || !part.create(path, why)) {
        error = cannot_write(path, why);
        return false;
    }
    const int fd = part.take_fd();
    const bool written = write_all(fd, bytes.data(), bytes.size());
    const int err = errno;
    if (close(fd) != 0 || !written) {
        error = cannot_write(path, std::strerror(written ? errno : err));
        return false;
    }
    if (!part.commit(why)) {
        error = cannot_write(path, why);
        return false;
    }
    return true;
}

}  // namespace mk

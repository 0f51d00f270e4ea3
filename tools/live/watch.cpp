// watch.cpp — file stamps by stat(), and the include scan of a script.
#include "tools/live/watch.h"

#include <sys/stat.h>  // stat: modification time with nanoseconds

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// The tokens of every line of text, split on blanks, tabs and byte 255 as the script reader does.
std::vector<std::vector<std::string>> split_lines(const std::string& text) {
    std::vector<std::vector<std::string>> lines(1);
    std::string token;
    const auto flush = [&] {
        if (!token.empty()) lines.back().push_back(token);
        token.clear();
    };
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n' || b == '\r') {
            flush();
            lines.emplace_back();
        } else if (b == ' ' || b == '\t' || b == 255) {
            flush();
        } else {
            token += c;
        }
    }
    flush();
    return lines;
}

void collect(const std::string& path, std::vector<std::string>& out) {
    if (std::find(out.begin(), out.end(), path) != out.end()) return;  // cycle or repeat
    out.push_back(path);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& tokens : split_lines(text))
        if (tokens.size() == 2 && tokens[0] == "include") collect(tokens[1], out);
}

}  // namespace

FileStamp stamp_file(const std::string& path) {
    FileStamp s;
    s.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = int64_t(st.st_size);
    return s;
}

std::vector<FileStamp> stamp_files(const std::vector<std::string>& paths) {
    std::vector<FileStamp> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) out.push_back(stamp_file(p));
    return out;
}

std::vector<std::string> changed_files(const std::vector<FileStamp>& old) {
    std::vector<std::string> out;
    for (const FileStamp& s : old) {
        const FileStamp now = stamp_file(s.path);
        if (now.exists != s.exists || now.mtime_ns != s.mtime_ns || now.size != s.size) out.push_back(s.path);
    }
    return out;
}

std::vector<std::string> script_files(const std::string& script) {
    std::vector<std::string> out;
    collect(script, out);
    return out;
}

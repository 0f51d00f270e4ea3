// watch.cpp — file stamps by stat(), and the include scan of a script.
#include "tools/live/watch.h"

#include <sys/stat.h>  // stat: modification time with nanoseconds

#include <algorithm>
#include <cstdio>

#include "demo/demoscript.h"  // open_script_file, read_line

namespace {

void collect(const std::string& path, std::vector<std::string>& out) {
    if (std::find(out.begin(), out.end(), path) != out.end()) return;  // cycle or repeat
    out.push_back(path);
    std::string why;  // the reader itself reports it when it reads the script
    FILE* file = open_script_file(path.c_str(), why);  // never blocks on a FIFO
    if (!file) return;
    // The script reader's own tokenizer, so an include is found exactly where it would act.
    std::vector<std::string> includes;
    while (!std::feof(file) && !std::ferror(file)) {
        const std::vector<std::string> tokens = read_line(file);
        if (tokens.size() == 2 && tokens[0] == "include") includes.push_back(tokens[1]);
    }
    std::fclose(file);
    for (const std::string& included : includes) collect(included, out);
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

std::vector<FileStamp> stamp_script(const std::string& script) { return stamp_files(script_files(script)); }

// watch.h — noticing edits: modification stamps of a set of files, and the files a script
// pulls in through "include" lines.
//
// The live front end polls: it stamps the script, its includes and the slide pictures at
// every reading (the script files before they are read) and compares fresh stamps a few
// times a second. Comparing stamps rather than
// waiting for events keeps this portable and free of threads. No state; single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileStamp {
    std::string path;
    bool exists = false;
    int64_t mtime_ns = 0;  // modification time
    int64_t size = 0;      // an edit within the clock's resolution usually changes the size
};

FileStamp stamp_file(const std::string& path);
std::vector<FileStamp> stamp_files(const std::vector<std::string>& paths);
// The paths of `old` whose stamp differs now (changed, appeared or vanished).
std::vector<std::string> changed_files(const std::vector<FileStamp>& old);

// The script and every file it includes, directly or not, each once, in the order first met.
// Lines are split the way the script reader splits them; unreadable files are still listed
// (so that creating them is noticed) and an include cycle is followed only once.
std::vector<std::string> script_files(const std::string& script);
// The stamps of script_files(script), taken now.
std::vector<FileStamp> stamp_script(const std::string& script);

// output_file.h — writing an output file without losing another: the data goes to
// "<name>.part", made new beside the name, and is renamed into place only when complete; a
// name is replaced only by a file of its own kind.
//
// "<name>.part" is created with O_EXCL | O_NOFOLLOW, so a symbolic link left or planted there
// is never followed and the file it points at never written. A regular file under that name is
// a killed run's leftover and is removed first (removing a name never touches another file);
// anything else there (a link, a folder, a FIFO, a device) is left as it is and the write is
// refused. The messages name what stands in the way. No shared state: safe from any thread for
// different names.
#pragma once

#include <sys/types.h>  // dev_t, ino_t

#include <string>

// The name a file is written under until it is complete.
std::string part_name(const std::string& path);

// What a writer does with the name it is given.
enum class OutputTarget {
    renamed,   // nothing, a regular file or a link to one: written under part_name, renamed over it
    in_place,  // a device (/dev/null, /dev/full): written as it is, nothing to rename
    refused,   // a folder, a FIFO or a socket: left as it is
};
// Judges path; for a refusal why is "<path> exists and is a FIFO; it is left as it is" (a
// folder, a socket) and errno says the same (EISDIR for a folder, EEXIST otherwise).
OutputTarget output_target(const std::string& path, std::string& why);

// The temporary file of one output. Removed when the object ends unless committed.
class PartFile {
public:
    PartFile() = default;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    // Creates part_name(path) new, for writing. False with why and errno when something other
    // than a regular file has that name ("<path>.part exists and is a symbolic link; it is left
    // as it is"; errno ELOOP for a link, EISDIR for a folder, EEXIST otherwise) or the system
    // refuses (why is its reason).
    bool create(const std::string& path, std::string& why);
    // The open file's descriptor, handed to the caller, who closes it; -1 after the first call.
    int take_fd();
    const std::string& name() const { return part_; }
    // Renames the temporary file to the path. Refused, leaving whatever stands under the
    // temporary name, when that is no longer the file created (something was swapped in while
    // it was written). False with why and errno; the temporary file is then removed.
    bool commit(std::string& why);
    // Removes the temporary file if it is still the one created; errno is kept.
    void discard();

private:
    bool still_ours() const;

    std::string path_, part_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool made_ = false;  // created and neither committed nor discarded
};

// The kinds of output that replace only a file of their own kind.
enum class OutputFormat { png, ppm, mp4, matroska };
// Why an output of format may not be written under path, or empty when nothing stands there or
// a regular file of that format does (known by its first bytes: the PNG signature, a P6 or P3
// header, an MP4's ftyp box, a Matroska file's EBML header), and part_name(path) is free or a
// regular file. Otherwise one line: "<path> exists and is not a PNG picture; it is left as it
// is" (a PPM picture, an MP4 video, a Matroska video), "<path> exists and cannot be read
// (<reason>); it is left as it is", or the temporary name's refusal. A FIFO is never opened.
std::string output_blocked(const std::string& path, OutputFormat format);

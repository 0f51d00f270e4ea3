// fuzz_script.cpp — arbitrary bytes as a demo script with includes: the reader, the slides'
// pictures it names, and the overlays drawn from what it scheduled.
//
// The input is cut at every line "----" into files: the first is "demoscript", the others
// "f1", "f2", ... (at most 8), all in the process's scratch folder, which is the working
// directory while an input runs, so "include f1" or "slide f2 ..." reach them. Each input is
// read into its own schedule value, so no run sees what an earlier one scheduled.
#include <fcntl.h>   // open: a handle on the starting folder to return to
#include <unistd.h>  // chdir, fchdir: scripts name their files relative to the working directory

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demoscript.h"
#include "demo/overlays.h"
#include "fuzz/fuzz_files.h"

namespace {

constexpr const char* part_list[] = {"slimy", "tunnel", "radial", "amiga", "glow", "eclipse"};
// The overlays are drawn onto a frame of the demo's size.
constexpr int frame_width = 640, frame_height = 480, frame_pixels = frame_width * frame_height;
PartNames part_names;
// Two values for every part, so that key lines reach the tracks.
const PartValueTables part_values(std::size(part_list), PartValueTable{{"speed", 1.0f, ""}, {"size", 0.5f, ""}});
constexpr size_t max_files = 9;

// The folder libFuzzer started in: its own paths (corpus, artifacts) may be relative to it.
int start_dir = -1;

// Writes the input's files; returns how many.
size_t write_files(const uint8_t* data, size_t size) {
    static const std::string separator = "\n----\n";
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t begin = 0, count = 0;
    while (count < max_files) {
        size_t end = all.find(separator, begin);
        const bool last = end == std::string_view::npos || count + 1 == max_files;
        if (last) end = all.size();
        const std::string name = count == 0 ? "demoscript" : "f" + std::to_string(count);
        fuzz::put_file(name, data + begin, end - begin);
        ++count;
        if (last) break;
        begin = end + separator.size();
    }
    return count;
}

void remove_files(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const std::string name = i == 0 ? "demoscript" : "f" + std::to_string(i);
        std::remove((fuzz::scratch_dir() + "/" + name).c_str());
    }
}

// Moments worth drawing: around the schedule and at the edges of the first few slides'
// motions and holds and of the first few flashes (times wrap like the timeline's).
std::vector<uint32_t> moments(const ScriptReading& reading) {
    const uint32_t end = scheduled_end(reading.schedule);
    std::vector<uint32_t> t = {0, reading.time_frame, end / 2, end - 1};
    const std::vector<Slide>& slides = reading.schedule.slides;
    for (size_t i = 0; i < slides.size() && i < 3; ++i) {
        const Slide& s = slides[i];
        for (const uint32_t m : {s.start, s.start + (s.end - s.start) / 2, s.end, s.end + s.hold - 1})
            t.push_back(m);
    }
    const std::vector<Flash>& flashes = reading.schedule.flashes;
    for (size_t i = 0; i < flashes.size() && i < 3; ++i) {
        const Flash& f = flashes[i];
        for (const uint32_t m : {f.time - f.dur / 2, f.time, f.time + f.dur / 2 - 1}) t.push_back(m);
    }
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return t;
}

void draw_overlays(const ScriptReading& reading) {
    static auto store = std::make_unique<uint32_t[]>(frame_pixels);
    static std::vector<frame_mix::ColourMix> mixes;
    Image frame{frame_width, frame_height, store.get()};
    for (const uint32_t t : moments(reading)) {
        std::memset(store.get(), 0x40, size_t(frame_pixels) * 4);
        draw_slides(frame, reading.schedule.slides, t);
        mixes.clear();
        collect_flashes(reading.schedule.flashes, t, mixes);
        frame_mix::mix_colours(store.get(), mixes.data(), mixes.size(), frame_pixels);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_dir = open(".", O_RDONLY | O_DIRECTORY);
    if (start_dir < 0) fuzz::fail("cannot open the starting folder");
    for (unsigned i = 0; i < std::size(part_list); ++i) part_names[part_list[i]] = i;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t files = write_files(data, size);
    if (chdir(fuzz::scratch_dir().c_str()) != 0) fuzz::fail("cannot enter the scratch folder");

    ScriptReading reading = read_demo_script("demoscript", part_names, {}, part_values);  // messages dropped
    if (reading.ok) {
        // What was scheduled must be drawable: the slides' pictures (any input file may be
        // one), then slides and flashes at the moments where their rules change.
        SlideCache pictures;
        if (load_slides(reading.schedule.slides, pictures, {})) draw_overlays(reading);
    }
    remove_files(files);
    if (fchdir(start_dir) != 0) fuzz::fail("cannot return to the starting folder");
    return 0;
}

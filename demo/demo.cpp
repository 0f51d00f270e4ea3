// demo.cpp — the part registry, the schedule in force and the per-frame composition of parts,
// overlays and end fade.
#include "demo/demo.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "demo/frame_mix.h"

uint32_t* fb = nullptr;
uint32_t* cfb = nullptr;
Image* fbimg = nullptr;

namespace {

// The module's state: the registry, the schedule in force with its pictures, the screen and
// what the end of the demo has reached.
struct Timeline {
    std::vector<Part> parts;
    PartNames part_names;
    // Holds an entry for every registered part, so that composing needs no bounds checks.
    Schedule schedule;
    SlideCache slide_cache;
    uint32_t demo_end = 0;
    int32_t music_volume = 255;
    Screen screen;
};
Timeline timeline;

Image frame_image{frame_width, frame_height, nullptr};
// The second of two active parts draws here; a fixed array so crossfades allocate nothing.
alignas(64) uint32_t second_buffer[frame_pixels];
// The warm-up's frames are composed here and never shown.
alignas(64) uint32_t warm_buffer[frame_pixels];

// The flashes and the end fade of the frame being composed, applied in one pass; kept so
// that frames allocate nothing once it has grown.
std::vector<frame_mix::ColourMix> frame_mixes;

// One active instance of the frame being composed.
struct Active {
    const Part* part;
    uint32_t start;
    uint32_t end;
    bool local;
    int32_t param;
};

// The index of a registered name.
std::optional<unsigned> find_part(const std::string& name) {
    const auto it = timeline.part_names.find(name);
    if (it == timeline.part_names.end()) return std::nullopt;
    return it->second;
}

void point_targets(uint32_t* pixels) {
    fb = cfb = pixels;
    fbimg->pixels = pixels;
}

void run_instance(const Active& a, uint32_t t) {
    a.part->run_func(a.local ? t - a.start : t, a.param);
}

// At most two instances, in registration order and, within a part, in scheduling order.
int select_active(uint32_t t, Active (&active)[2]) {
    int count = 0;
    for (unsigned p = 0; p < timeline.parts.size(); ++p) {
        const PartSchedule& ps = timeline.schedule.parts[p];
        for (size_t j = 0; j < ps.inst_start.size(); ++j) {
            if (ps.inst_start[j] <= t && t < ps.inst_end[j]) {
                active[count++] = Active{&timeline.parts[p], ps.inst_start[j], ps.inst_end[j],
                                         bool(ps.inst_local[j]), part_param(timeline.schedule, p, t)};
                if (count == 2) return count;
            }
        }
    }
    return count;
}

void crossfade(Active first, Active second, uint32_t* pixels, uint32_t t) {
    // A is the one that started first; on equal starts the one selected first.
    const Active& a = second.start < first.start ? second : first;
    const Active& b = second.start < first.start ? first : second;
    const int w = mix_weight(crossfade_factor(a.end, b.start, b.end, t));
    run_instance(a, t);
    std::memset(second_buffer, 0, sizeof second_buffer);
    point_targets(second_buffer);
    run_instance(b, t);
    frame_mix::mix_frames(pixels, second_buffer, w, frame_pixels);
    point_targets(pixels);
}

// The parts active at t, drawn into pixels (cleared first); crossfaded when two are active.
void compose_parts(uint32_t t, uint32_t* pixels) {
    Active active[2];
    const int count = select_active(t, active);
    point_targets(pixels);
    std::memset(pixels, 0, sizeof(uint32_t) * frame_pixels);
    if (count == 1) run_instance(active[0], t);
    if (count == 2) crossfade(active[0], active[1], pixels, t);
}

// How many more past frames each part with a history still wants during a warm-up.
struct HistoryNeed {
    const Part* part;
    uint32_t wanted;
};

std::vector<HistoryNeed> history_needs() {
    std::vector<HistoryNeed> needs;
    for (unsigned p = 0; p < timeline.parts.size(); ++p) {
        const Part& part = timeline.parts[p];
        if (part.history_frames > 0 && !timeline.schedule.parts[p].inst_start.empty())
            needs.push_back(HistoryNeed{&part, part.history_frames});
    }
    return needs;
}

// Walks the paced frames before t backwards and keeps, in time order, those that some part
// still needs for its history; what is left in needs afterwards was never drawn.
std::vector<uint32_t> history_times(uint32_t t, uint32_t fps, std::vector<HistoryNeed>& needs) {
    std::vector<uint32_t> times;
    const uint64_t before = (uint64_t(t) * fps + 999) / 1000;  // paced frames earlier than t
    uint64_t open = needs.size();
    for (uint64_t i = before; i-- > 0 && open > 0;) {
        const uint32_t ti = paced_frame_time(uint32_t(i), fps);
        Active active[2];
        const int count = select_active(ti, active);
        bool wanted = false;
        for (int a = 0; a < count; ++a)
            for (HistoryNeed& need : needs)
                if (need.part == active[a].part && need.wanted > 0) {
                    wanted = true;
                    if (--need.wanted == 0) --open;
                }
        if (wanted) times.push_back(ti);
    }
    std::reverse(times.begin(), times.end());
    return times;
}

}  // namespace

uint32_t paced_frame_time(uint32_t i, uint32_t fps) { return uint32_t(uint64_t(i) * 1000 / fps); }

void warm_up(uint32_t t, uint32_t fps) {
    if (fps == 0) return;
    std::vector<HistoryNeed> needs = history_needs();
    if (needs.empty()) return;
    const std::vector<uint32_t> times = history_times(t, fps, needs);
    for (const HistoryNeed& need : needs)
        if (need.wanted > 0 && need.part->forget_history) need.part->forget_history();
    if (!fbimg) fbimg = &frame_image;
    for (const uint32_t ti : times) compose_parts(ti, warm_buffer);
}

void set_screen(const Screen& s) {
    timeline.screen = s;
    fbimg = &frame_image;
}

const Screen& current_screen() { return timeline.screen; }

void add_part(Part part, const std::string& name) {
    timeline.part_names[name] = unsigned(timeline.parts.size());
    timeline.parts.push_back(part);
    timeline.schedule.parts.resize(timeline.parts.size());
}

const std::vector<Part>& registered_parts() { return timeline.parts; }
const PartNames& registered_names() { return timeline.part_names; }

std::string part_name(unsigned index) {
    for (const auto& [name, i] : timeline.part_names)
        if (i == index) return name;
    return {};
}

const Schedule& current_schedule() { return timeline.schedule; }

void play_schedule(Schedule schedule, SlideCache pictures) {
    schedule.parts.resize(timeline.parts.size());  // a part beyond the registry never runs
    timeline.schedule = std::move(schedule);
    timeline.slide_cache = std::move(pictures);
    timeline.demo_end = scheduled_end(timeline.schedule);
    timeline.music_volume = 255;
}

bool add_part_inst(const std::string& name, uint32_t start, uint32_t end, bool local) {
    const std::optional<unsigned> p = find_part(name);
    if (!p) return false;
    add_instance(timeline.schedule, *p, start, end, local);
    return true;
}

bool set_part_param(const std::string& name, uint32_t time, int32_t value) {
    const std::optional<unsigned> p = find_part(name);
    if (!p) return false;
    add_param_key(timeline.schedule, *p, time, value);
    return true;
}

void add_slide(const std::string& file, uint32_t start, uint32_t end, uint32_t hold, int32_t x0,
               int32_t y0, int32_t x1, int32_t y1) {
    timeline.schedule.slides.push_back(Slide{file, Image{}, start, end, hold, x0, y0, x1, y1, ScriptLine{}});
}

void add_flash(uint32_t time, uint32_t dur, Color colour) {
    timeline.schedule.flashes.push_back(Flash{time, dur, colour});
}

void append_to_schedule(const Schedule& more) {
    append_schedule(timeline.schedule, more);
    timeline.schedule.parts.resize(timeline.parts.size());
}

int32_t get_part_param(unsigned index, uint32_t time) { return part_param(timeline.schedule, index, time); }

Image* get_slide(const std::string& file, const DiagnosticSink& sink) {
    return get_slide(timeline.slide_cache, file, sink);
}

bool load_slides(const DiagnosticSink& sink) { return load_slides(timeline.schedule.slides, timeline.slide_cache, sink); }

void draw_slides(Image& frame, uint32_t t) { draw_slides(frame, timeline.schedule.slides, t); }

void draw_flashes(uint32_t* pixels, uint32_t t) {
    std::vector<frame_mix::ColourMix>& mixes = frame_mixes;  // kept: no allocation once grown
    mixes.clear();
    collect_flashes(timeline.schedule.flashes, t, mixes);
    frame_mix::mix_colours(pixels, mixes.data(), mixes.size(), frame_pixels);
}

uint32_t scheduled_end() { return scheduled_end(timeline.schedule); }

bool init_demo(const LoadProgress& progress) {
    // Touched now so that the first crossfade and the first warm-up do not map their pages.
    std::memset(second_buffer, 0, sizeof second_buffer);
    std::memset(warm_buffer, 0, sizeof warm_buffer);
    float fraction = progress.from;
    timeline.demo_end = 0;
    for (size_t p = 0; p < timeline.parts.size(); ++p) {
        const Part& part = timeline.parts[p];
        if (!part.init_func || !part.run_func) return false;
        const bool last = p + 1 == timeline.parts.size();
        const float next = last ? 1.0f : fraction + 0.05f;
        const bool ok = part.init_with_progress
                            ? part.init_with_progress(LoadProgress{progress.show, fraction, next})
                            : part.init_func();
        if (!ok) return false;
        fraction = next;
        progress.report(fraction);
        for (const uint32_t e : timeline.schedule.parts[p].inst_end) timeline.demo_end = std::max(timeline.demo_end, e);
    }
    return load_slides(process_wide_sink());
}

bool init_demo() { return init_demo(LoadProgress{}); }

void end_demo_at(uint32_t time) { timeline.demo_end = time; }
uint32_t get_demo_end() { return timeline.demo_end; }
int32_t get_music_volume() { return timeline.music_volume; }

float crossfade_factor(uint32_t end_a, uint32_t start_b, uint32_t end_b, uint32_t t) {
    if (end_b >= end_a) return float(t - start_b) / float(end_a - start_b);
    const uint32_t len = end_b - start_b;
    const uint32_t third = len / 3;
    if (t < start_b + third) return float(t - start_b) / float(third);
    const uint32_t fade_out = start_b + (2 * len) / 3;
    if (t < fade_out) return 1.0f;
    // An insert shorter than 3 ms has third = 0: the quotient is infinite or NaN, and
    // mix_weight turns both into weight 0 rather than an undefined conversion.
    return 1.0f - float(t - fade_out) / float(third);
}

int mix_weight(float f) {
    const float v = f * 255;
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return int(v);
}

uint32_t end_fade_length(uint32_t end) { return std::min<uint32_t>(end, 2000); }

bool in_end_fade(uint32_t end, uint32_t t) {
    return end != 0 && t > end - end_fade_length(end);
}

int end_fade_weight(uint32_t end, uint32_t t) {
    if (!in_end_fade(end, t)) return 0;
    const uint32_t h = end_fade_length(end);
    return int(std::min<uint32_t>(((t - (end - h)) * 255) / h, 255));
}

bool run_demo(uint32_t t) {
    const uint32_t demo_end = timeline.demo_end;
    if (t > demo_end) return true;

    if (!fbimg) fbimg = &frame_image;
    const Screen& screen = timeline.screen;
    uint32_t* pixels = screen.lock ? screen.lock() : nullptr;
    if (!pixels) return false;  // no screen installed: nothing to draw on
    compose_parts(t, pixels);

    draw_slides(*fbimg, timeline.schedule.slides, t);

    // Flashes in script order, then the end fade: one pass, the same result as one per mix.
    frame_mixes.clear();
    collect_flashes(timeline.schedule.flashes, t, frame_mixes);
    // The first few milliseconds of the fade have weight 0, yet the mix still applies
    // (it darkens by 1/256 and sets the fourth byte), like every other mix.
    if (in_end_fade(demo_end, t)) {
        const int g = end_fade_weight(demo_end, t);
        timeline.music_volume = 255 - g;
        frame_mixes.push_back(frame_mix::ColourMix{0, g});
    }
    frame_mix::mix_colours(pixels, frame_mixes.data(), frame_mixes.size(), frame_pixels);

    if (screen.unlock) screen.unlock();
    if (screen.flip) screen.flip();
    return false;
}

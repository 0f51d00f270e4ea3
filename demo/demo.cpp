// demo.cpp — the part registry, the schedule in force, the parts' start-up and the per-frame
// composition of parts, overlays and end fade.
#include "demo/demo.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "demo/frame_mix.h"

namespace {

// The module's state: the registry, the schedule in force with its pictures and where the
// demo ends.
struct Timeline {
    std::vector<std::unique_ptr<Part>> parts;
    PartNames part_names;
    // Holds an entry for every registered part, so that composing needs no bounds checks.
    Schedule schedule;
    FlashIndex flash_index;  // describes schedule.flashes
    SlideCache slide_cache;
    uint32_t demo_end = 0;
};
Timeline timeline;

// The second of two active parts draws here; a fixed array so crossfades allocate nothing.
alignas(64) uint32_t second_buffer[frame_pixels];
// The warm-up's frames are composed here and never shown.
alignas(64) uint32_t warm_buffer[frame_pixels];

// The mixes after the flashes of the frame being composed (its end fade) and what mixing
// them keeps; kept so that frames allocate nothing once grown.
std::vector<frame_mix::ColourMix> frame_mixes;
frame_mix::MixScratch mix_scratch;

// One active instance of the frame being composed.
struct Active {
    Part* part;
    unsigned index;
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

// The values a part draws with at time, into out (kept by the caller so frames allocate nothing
// once it has grown).
void evaluate_values(unsigned index, const Part& part, uint32_t time, std::vector<float>& out) {
    const PartValueTable& table = part.values();
    const std::map<uint32_t, Track>& tracks = timeline.schedule.parts[index].tracks;
    out.resize(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const auto track = tracks.find(uint32_t(i));
        out[i] = track == tracks.end() ? table[i].default_value
                                       : track_value(track->second, table[i].default_value, time);
    }
}

// The values of the instance being drawn; one at a time, so one buffer serves both.
std::vector<float> frame_values;

void run_instance(const Active& a, FrameTarget& target, uint32_t t) {
    const uint32_t time = a.local ? t - a.start : t;
    evaluate_values(a.index, *a.part, time, frame_values);
    const PartValues before = target.values;
    target.values = PartValues{frame_values.data(), frame_values.size()};
    a.part->run(target, time, a.param);
    target.values = before;
}

// At most two instances, in registration order and, within a part, in scheduling order.
int select_active(uint32_t t, Active (&active)[2]) {
    int count = 0;
    for (unsigned p = 0; p < timeline.parts.size(); ++p) {
        const PartSchedule& ps = timeline.schedule.parts[p];
        for (size_t j = 0; j < ps.inst_start.size(); ++j) {
            if (ps.inst_start[j] <= t && t < ps.inst_end[j]) {
                active[count++] = Active{timeline.parts[p].get(), p, ps.inst_start[j], ps.inst_end[j],
                                         bool(ps.inst_local[j]), part_param(timeline.schedule, p, t)};
                if (count == 2) return count;
            }
        }
    }
    return count;
}

void crossfade(Active first, Active second, FrameTarget& target, uint32_t t) {
    // A is the one that started first; on equal starts the one selected first.
    const Active& a = second.start < first.start ? second : first;
    const Active& b = second.start < first.start ? first : second;
    const int w = mix_weight(crossfade_factor(a.end, b.start, b.end, t));
    run_instance(a, target, t);
    std::memset(second_buffer, 0, sizeof second_buffer);
    FrameTarget second_target(second_buffer);
    run_instance(b, second_target, t);
    frame_mix::mix_frames(target.fb, second_buffer, w, frame_pixels);
}

// The parts active at t, drawn into target (cleared first); crossfaded when two are active.
void compose_parts(uint32_t t, FrameTarget& target) {
    Active active[2];
    const int count = select_active(t, active);
    std::memset(target.fb, 0, sizeof(uint32_t) * frame_pixels);
    if (count == 1) run_instance(active[0], target, t);
    if (count == 2) crossfade(active[0], active[1], target, t);
}

// How many more past frames each part with a history still wants during a warm-up.
struct HistoryNeed {
    Part* part;
    uint32_t wanted;
};

std::vector<HistoryNeed> history_needs() {
    std::vector<HistoryNeed> needs;
    for (unsigned p = 0; p < timeline.parts.size(); ++p) {
        Part& part = *timeline.parts[p];
        if (part.history_frames() > 0 && !timeline.schedule.parts[p].inst_start.empty())
            needs.push_back(HistoryNeed{&part, part.history_frames()});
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
        if (need.wanted > 0) need.part->forget();
    FrameTarget warm(warm_buffer);
    for (const uint32_t ti : times) compose_parts(ti, warm);
}

void add_part(std::unique_ptr<Part> part, const std::string& name) {
    timeline.part_names[name] = unsigned(timeline.parts.size());
    timeline.parts.push_back(std::move(part));
    timeline.schedule.parts.resize(timeline.parts.size());
}

const std::vector<std::unique_ptr<Part>>& registered_parts() { return timeline.parts; }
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
    timeline.flash_index.rebuild(timeline.schedule.flashes);
    timeline.slide_cache = std::move(pictures);
    timeline.demo_end = scheduled_end(timeline.schedule);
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
    timeline.flash_index.appended(timeline.schedule.flashes.back());
}

void set_value_track(unsigned part, uint32_t value, Track track) {
    part_schedule(timeline.schedule, part).tracks[value] = std::move(track);
}

void append_to_schedule(const Schedule& more) {
    append_schedule(timeline.schedule, more);
    timeline.flash_index.rebuild(timeline.schedule.flashes);
    timeline.schedule.parts.resize(timeline.parts.size());
}

int32_t get_part_param(unsigned index, uint32_t time) { return part_param(timeline.schedule, index, time); }

PartValueTables registered_value_tables() {
    PartValueTables tables;
    for (const std::unique_ptr<Part>& part : timeline.parts) tables.push_back(part->values());
    return tables;
}

std::vector<float> part_values_at(unsigned index, uint32_t time) {
    std::vector<float> values;
    if (index < timeline.parts.size()) evaluate_values(index, *timeline.parts[index], time, values);
    return values;
}

Image* get_slide(const std::string& file, const DiagnosticSink& sink) {
    return get_slide(timeline.slide_cache, file, sink);
}

bool load_slides(const DiagnosticSink& sink) { return load_slides(timeline.schedule.slides, timeline.slide_cache, sink); }

void draw_slides(Image& frame, uint32_t t) { draw_slides(frame, timeline.schedule.slides, t); }

void draw_flashes(uint32_t* pixels, uint32_t t) {
    frame_mixes.clear();
    mix_flashes(pixels, frame_pixels, timeline.schedule.flashes, timeline.flash_index, t, frame_mixes, mix_scratch);
}

uint32_t scheduled_end() { return scheduled_end(timeline.schedule); }

DemoInit::DemoInit(DiagnosticSink diagnostics, LoadProgress progress, bool sliced)
    : diagnostics_(std::move(diagnostics)), progress_(progress), sliced_(sliced), fraction_(progress.from) {
    // Touched now so that the first crossfade and the first warm-up do not map their pages.
    std::memset(second_buffer, 0, sizeof second_buffer);
    std::memset(warm_buffer, 0, sizeof warm_buffer);
    timeline.demo_end = 0;
}

DemoInit::Step DemoInit::init_part() {
    Part& part = *timeline.parts[next_part_];
    const bool last = next_part_ + 1 == timeline.parts.size();
    const float next = last ? 1.0f : fraction_ + 0.05f;
    if (sliced_) part.defer_long_work();
    if (!part.init(diagnostics_, LoadProgress{progress_.show, fraction_, next, progress_.stop})) return Step::failed;
    ++next_part_;
    fraction_ = next;
    // Sliced, the last part's work is not done yet: its slices bring the bar to the end.
    if (!(sliced_ && last)) progress_.report(fraction_);
    return Step::part;
}

DemoInit::Step DemoInit::step() {
    if (failed_) return Step::failed;
    Step result = Step::done;
    if (next_part_ < timeline.parts.size()) {
        result = init_part();
    } else if (!slides_read_) {
        timeline.demo_end = scheduled_end(timeline.schedule);
        slides_read_ = true;
        result = load_slides(diagnostics_) ? Step::slides : Step::failed;
    } else if (slicing_ < timeline.parts.size()) {
        while (slicing_ < timeline.parts.size() && !timeline.parts[slicing_]->init_slice()) ++slicing_;
        if (slicing_ < timeline.parts.size()) return Step::slice;
        if (sliced_) progress_.report(1.0f);
    }
    failed_ = result == Step::failed;
    return result;
}

bool init_demo(const DiagnosticSink& diagnostics, const LoadProgress& progress) {
    DemoInit init(diagnostics, progress);
    for (;;) {
        const DemoInit::Step step = init.step();
        if (step == DemoInit::Step::done) return true;
        if (step == DemoInit::Step::failed) return false;
    }
}

void end_demo_at(uint32_t time) { timeline.demo_end = time; }
uint32_t get_demo_end() { return timeline.demo_end; }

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

DemoFrame run_demo(FrameTarget& target, uint32_t t) {
    const uint32_t demo_end = timeline.demo_end;
    if (t > demo_end) return DemoFrame{true, 0};

    compose_parts(t, target);
    draw_slides(target.fbimg, timeline.schedule.slides, t);

    // Flashes in script order, then the end fade: the same result as one pass per mix.
    frame_mixes.clear();
    // The first few milliseconds of the fade have weight 0, yet the mix still applies
    // (it darkens by 1/256 and sets the fourth byte), like every other mix.
    DemoFrame frame;
    if (in_end_fade(demo_end, t)) {
        const int g = end_fade_weight(demo_end, t);
        frame.music_volume = 255 - g;
        frame_mixes.push_back(frame_mix::ColourMix{0, g});
    }
    mix_flashes(target.fb, frame_pixels, timeline.schedule.flashes, timeline.flash_index, t, frame_mixes, mix_scratch);
    return frame;
}

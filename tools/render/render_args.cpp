// render_args.cpp — the arguments of the whole-demo modes and the range of frames they render.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/frontend/times.h"  // the times every front end takes
#include "tools/render/render.h"

namespace {

// Reads the time of "--from <time>" or "--to <time>", the switch standing at argv[i], and
// moves i onto it. False, after the reason on standard error, when it is missing or bad.
bool parse_time_switch(int argc, char** argv, int& i, std::optional<OptionTime>& time) {
    const char* name = argv[i];
    if (i + 1 >= argc) {
        std::fprintf(stderr, "zolm-render: %s needs a time, %s\n", name, time_forms);
        return false;
    }
    const char* text = argv[++i];
    time = read_option_time(text);
    if (!time) std::fprintf(stderr, "zolm-render: %s %s: the time is %s\n", name, text, time_forms);
    return time.has_value();
}

bool parse_quality(int argc, char** argv, int& i, VideoQuality& quality) {
    if (i + 1 >= argc) {
        std::fputs("zolm-render: --quality needs low, medium, high or lossless\n", stderr);
        return false;
    }
    const char* name = argv[++i];
    const std::optional<VideoQuality> named = video_quality_named(name);
    if (!named) std::fprintf(stderr, "zolm-render: --quality %s: the quality is low, medium, high or lossless\n", name);
    if (named) quality = *named;
    return named.has_value();
}

// The switches of the whole-demo modes, and which of them a mode needs to take each.
struct SequenceSwitchName {
    const char* name;
    unsigned needs;
};
constexpr SequenceSwitchName sequence_switches[] = {
    {"--fps", 0}, {"--size", takes_size}, {"--from", takes_range}, {"--to", takes_range}, {"--quality", takes_quality},
};

bool is_sequence_switch(const char* arg, unsigned takes) {
    for (const SequenceSwitchName& s : sequence_switches)
        if (std::strcmp(arg, s.name) == 0 && (takes & s.needs) == s.needs) return true;
    return false;
}

// Reads the switch at argv[i], one the mode takes; false after the reason for a bad value.
bool parse_switch(int argc, char** argv, int& i, SequenceArgs& args) {
    const std::string_view name = argv[i];
    if (name == "--fps") return parse_fps(argc, argv, i, args.fps);
    if (name == "--size") return parse_size(argc, argv, i, args.size);
    if (name == "--from" || name == "--to") return parse_time_switch(argc, argv, i, name == "--from" ? args.from : args.to);
    return parse_quality(argc, argv, i, args.quality);
}

// False after the reason when the range runs backwards.
bool ordered_range(uint32_t from, uint32_t to) {
    if (from <= to) return true;
    std::fprintf(stderr, "zolm-render: --from %u ms comes after --to %u ms\n", unsigned(from), unsigned(to));
    return false;
}

}  // namespace

std::optional<VideoQuality> video_quality_named(std::string_view name) {
    if (name == "low") return VideoQuality::low;
    if (name == "medium") return VideoQuality::medium;
    if (name == "high") return VideoQuality::high;
    if (name == "lossless") return VideoQuality::lossless;
    return std::nullopt;
}

void say_unknown_argument(const char* arg) {
    const std::string_view text = arg;
    if (text.empty() || text[0] != '-') {
        std::fprintf(stderr, "zolm-render: unexpected argument '%s'\n", arg);
        return;
    }
    // "--size=1080p": the switches take their value as the next argument.
    const size_t equals = text.find('=');
    if (text.substr(0, 2) == "--" && equals != std::string_view::npos && equals > 2) {
        const std::string name(text.substr(0, equals)), value(text.substr(equals + 1));
        std::fprintf(stderr, "zolm-render: unknown option '%s' (a value follows its switch after a space: %s %s)\n",
                     arg, name.c_str(), value.c_str());
        return;
    }
    std::fprintf(stderr, "zolm-render: unknown option '%s'\n", arg);
}

bool parse_sequence_args(int argc, char** argv, unsigned takes, SequenceArgs& args) {
    bool script_named = false;
    for (int i = 0; i < argc; ++i) {
        if (argv[i][0] != '-' && !args.out) {
            args.out = argv[i];
        } else if (argv[i][0] != '-' && !script_named) {
            args.script = argv[i];
            script_named = true;
        } else if (argv[i][0] != '-' || !is_sequence_switch(argv[i], takes)) {
            say_unknown_argument(argv[i]);
            return false;
        } else if (!parse_switch(argc, argv, i, args)) {
            return false;
        }
    }
    if (!args.out) {
        std::fputs("zolm-render: the output is missing\n", stderr);
        return false;
    }
    // Known before the start-up when written in ms or seconds: a reversed range needs no demo
    // to be refused.
    const bool plain = args.from && args.to && args.from->form == OptionTime::Form::ms &&
                       args.to->form == OptionTime::Form::ms;
    return !plain || ordered_range(args.from->ms, args.to->ms);
}

std::optional<uint32_t> resolve_time_switch(const char* name, const OptionTime& time,
                                            const std::vector<TempoMark>& tempo) {
    std::string why;
    const std::optional<uint32_t> ms = resolve_option_time(time, tempo, why);
    if (!ms) std::fprintf(stderr, "zolm-render: %s%s%s: %s\n", name, *name ? " " : "", time.text.c_str(), why.c_str());
    return ms;
}

FrameRange sequence_range(uint32_t from, uint32_t to, uint32_t fps) {
    // The first i with i * 1000 / fps >= from; the frames up to `to` are sequence_frames(to).
    const uint32_t first = uint32_t((uint64_t(from) * fps + 999) / 1000);
    const uint32_t past_last = sequence_frames(to, fps);
    return FrameRange{first, past_last > first ? past_last - first : 0};
}

bool pick_range(const SequenceArgs& args, uint32_t demo_end, const std::vector<TempoMark>& tempo, FrameRange& range) {
    std::optional<uint32_t> from, to;
    if (args.from && !(from = resolve_time_switch("--from", *args.from, tempo))) return false;
    if (args.to && !(to = resolve_time_switch("--to", *args.to, tempo))) return false;
    if (from && to && !ordered_range(*from, *to)) return false;
    for (const auto& [name, time] : {std::pair{"--from", from}, std::pair{"--to", to}}) {
        if (time && *time > demo_end) {
            std::fprintf(stderr, "zolm-render: %s %u ms is past the end of the demo (%u ms)\n", name, unsigned(*time),
                         unsigned(demo_end));
            return false;
        }
    }
    const uint32_t first = from.value_or(0), last = to.value_or(demo_end);
    range = sequence_range(first, last, args.fps);
    if (range.count == 0)
        std::fprintf(stderr, "zolm-render: no frame lies from %u to %u ms at %u fps (one every %.3g ms)\n",
                     unsigned(first), unsigned(last), unsigned(args.fps), 1000.0 / args.fps);
    return range.count > 0;
}

// hud.cpp — status text and its drawing over the frame.
#include "tools/live/hud.h"

#include <algorithm>
#include <cstdio>

#include "tools/overlay/font.h"

namespace {

constexpr uint32_t text_color = 0xFFF0F0F0;
constexpr uint32_t error_color = 0xFFFF5050;
constexpr int pad = 3;

std::string seconds(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03us", ms / 1000, ms % 1000);
    return text;
}

void draw_band(Image& frame, int top, const std::vector<std::string>& lines, uint32_t color) {
    const int height = int(lines.size()) * line_height + 2 * pad;
    shade_rect(frame, 0, top, frame.width, height);
    for (size_t i = 0; i < lines.size(); ++i)
        draw_text(frame, pad, top + pad + int(i) * line_height, lines[i], color);
}

}  // namespace

const char* const live_help =
    "Space pause  Left/Right 1s (Shift 10s)  Home start  PgUp/PgDn part  L loop  S shot  F1 text  T timeline  "
    "Esc quit";

std::vector<InstanceSpan> active_at(const std::vector<InstanceSpan>& spans, uint32_t t) {
    std::vector<InstanceSpan> out;
    for (const InstanceSpan& s : spans) {
        if (s.start <= t && t < s.end) out.push_back(s);
        if (out.size() == 2) break;
    }
    return out;
}

std::string status_line(uint32_t t, const std::vector<ActivePart>& active, double frame_ms, const Transport& tr,
                        const std::string& position) {
    std::string line = seconds(t) + (position.empty() ? "" : " " + position) + " ";
    if (active.empty()) line += " -";
    for (const ActivePart& p : active) line += " " + p.name + ":" + std::to_string(p.param);
    char cost[32];
    std::snprintf(cost, sizeof cost, "  %.1f ms", frame_ms);
    line += cost;
    if (tr.paused) line += "  PAUSED";
    if (tr.looping) line += "  loop " + seconds(tr.loop_start) + "-" + seconds(tr.loop_end);
    return line;
}

std::string values_line(const std::vector<TrackReading>& readings) {
    std::string line;
    for (const TrackReading& r : readings) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", double(r.current));
        line += (line.empty() ? "" : "  ") + r.part + "." + r.value + " " + number;
    }
    return line;
}

std::string bar_beat_label(const std::vector<TempoMark>& tempo, uint32_t t) {
    const std::optional<TempoMark> m = tempo_at(tempo, t);
    return m ? bar_beat_text(bar_beat(*m, t)) : "";
}

std::vector<std::string> wrap_text(const std::string& text, int width) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t gap = std::min(text.find("  ", from), text.size());
        const std::string piece = text.substr(from, gap - from);
        if (!lines.empty() && text_width(lines.back() + "  " + piece) <= width)
            lines.back() += "  " + piece;
        else
            lines.push_back(piece);
        from = gap + 2;
    }
    return lines;
}

std::string screenshot_name(uint32_t t) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%07u.png", t);
    return name;
}

void draw_bottom_lines(Image& frame, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    draw_band(frame, frame.height - int(lines.size()) * line_height - 2 * pad, lines, text_color);
}

std::string more_messages_line(uint64_t more) {
    return "... and " + std::to_string(more) + (more == 1 ? " more message" : " more messages") + " (all on the console)";
}

void draw_error_lines(Image& frame, const std::vector<std::string>& lines, uint64_t more) {
    if (lines.empty()) return;
    std::vector<std::string> shown = lines;
    if (more > 0) shown.push_back(more_messages_line(more));
    draw_band(frame, 0, shown, error_color);
}

// song.cpp — the arrangement: 96 bars at 125 BPM in A minor, section by section, in step
// with the pictures of the demo script (intro, tunnel, radial, slimy, amiga, glow, outro).
#include "tools/mkdata/song.h"

#include <algorithm>
#include <array>

#include "tools/mkdata/synth.h"

namespace mk {

namespace {

// Sections, in bars from the start (0-based).
constexpr int kTunnel = 8, kHats = 12, kRadial = 24, kSlimy = 40, kRiser = 54, kAmiga = 56,
              kGlow = 72, kOutro = 88;

struct Chord {
    int root;                  // bass note
    std::array<int, 3> tones;  // pad voicing, near middle C
};
// i - VI - III - VII, the main loop; iv - i - VI - V for the breakdown.
constexpr std::array<Chord, 4> kMain = {{{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}}};
constexpr std::array<Chord, 4> kBreak = {{{38, {57, 62, 65}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}, {40, {56, 59, 64}}}};

struct Note {
    int step, len, note;  // in sixteenths within a four-bar phrase
};
// The lead's main theme over one pass of the main loop, and its variation.
const std::vector<Note> kThemeA = {
    {0, 3, 69},  {3, 3, 72},  {6, 2, 76},  {8, 2, 74},  {10, 2, 72}, {12, 2, 71}, {14, 2, 72},
    {16, 6, 69}, {22, 2, 65}, {24, 2, 69}, {26, 2, 72}, {28, 4, 77},
    {32, 3, 76}, {35, 3, 74}, {38, 2, 72}, {40, 4, 67}, {44, 2, 72}, {46, 2, 76},
    {48, 6, 74}, {54, 2, 71}, {56, 4, 67}, {60, 2, 74}, {62, 2, 71}};
const std::vector<Note> kThemeB = {
    {0, 2, 76},  {2, 2, 81},  {4, 4, 79},  {8, 2, 76},  {10, 2, 74}, {12, 4, 76},
    {16, 2, 77}, {18, 2, 76}, {20, 4, 72}, {24, 2, 69}, {26, 2, 72}, {28, 4, 74},
    {32, 2, 76}, {34, 2, 79}, {36, 4, 84}, {40, 2, 83}, {42, 2, 79}, {44, 4, 76},
    {48, 4, 74}, {52, 2, 71}, {54, 2, 74}, {56, 8, 79}};

int64_t at(int bar, int step = 0) { return int64_t(bar) * kBarSamples + int64_t(step) * kStepSamples; }

bool in(int bar, int from, int to) { return bar >= from && bar < to; }

// A drum rendered once; the song stamps copies of it.
template <typename Render>
Bus sound(float seconds, Render render) {
    Bus b(size_t(seconds * kSampleRate));
    render(b);
    return b;
}

struct Mixer {
    int bars;
    Bus drums, music, lead, sends;  // music is ducked by the kick; sends feed echo and reverb
    std::vector<int64_t> kicks;
    const Bus kick_s = sound(0.5f, [](Bus& b) { kick(b, 0, 1.0f); });
    const Bus snare_s = sound(0.32f, [](Bus& b) { snare(b, 0, 1.0f); });
    const Bus clap_s = sound(0.3f, [](Bus& b) { clap(b, 0, 1.0f); });
    const Bus hat_closed_l = sound(0.12f, [](Bus& b) { hat(b, 0, 1.0f, false, -0.3f); });
    const Bus hat_closed_r = sound(0.12f, [](Bus& b) { hat(b, 0, 1.0f, false, 0.3f); });
    const Bus hat_open = sound(0.7f, [](Bus& b) { hat(b, 0, 1.0f, true, 0.3f); });
    const Bus crash_s = sound(2.6f, [](Bus& b) { crash(b, 0, 1.0f); });

    explicit Mixer(int b)
        : bars(b), drums(size_t(song_samples(b))), music(drums.size()), lead(drums.size()), sends(drums.size()) {}
    bool plays(int bar) const { return bar < bars; }
};

const Chord& chord_at(int bar) {
    if (in(bar, kSlimy, kAmiga)) return kBreak[size_t((bar - kSlimy) / 2 % 4)];  // two bars per chord
    if (bar >= kOutro + 4) return kMain[0];                                    // the last chord rings out
    return kMain[size_t(bar % 4)];
}

void drums(Mixer& m, int bar) {
    const bool groove = in(bar, kTunnel, kSlimy) || in(bar, kAmiga, kOutro);
    if (!groove) return;
    const bool backbeat = in(bar, kRadial, kSlimy) || bar >= kAmiga;
    const bool sixteenths = in(bar, 16, kSlimy) || bar >= kGlow;
    for (int s = 0; s < 16; ++s) {
        if (s % 4 == 0) {
            m.drums.stamp(at(bar, s), m.kick_s, s == 0 ? 1.0f : 0.92f);
            m.kicks.push_back(at(bar, s));
        }
        if (backbeat && (s == 4 || s == 12)) {
            if (bar < kAmiga || bar >= kGlow) m.drums.stamp(at(bar, s), m.snare_s, 0.9f);
            if (bar >= kAmiga) m.drums.stamp(at(bar, s), m.clap_s, 0.8f);
        }
        if (bar >= kHats) {
            if (s % 4 == 2) m.drums.stamp(at(bar, s), bar >= kGlow && s % 8 == 6 ? m.hat_open : m.hat_closed_r, 0.9f);
            else if (sixteenths) m.drums.stamp(at(bar, s), m.hat_closed_l, s % 2 ? 0.35f : 0.5f);
        }
    }
    // Fills into the next section: a snare run on the last beat.
    if (bar == kRadial - 1 || bar == kGlow - 1 || bar == kOutro - 1)
        for (int s = 12; s < 16; ++s) m.drums.stamp(at(bar, s), m.snare_s, 0.5f + 0.12f * float(s - 12));
}

void bassline(Mixer& m, int bar) {
    const Chord& c = chord_at(bar);
    if (in(bar, kSlimy, kAmiga)) {  // breakdown: one long note per chord
        if ((bar - kSlimy) % 2 == 0) bass(m.music, at(bar), 2 * kBarSamples - kStepSamples, c.root, 0.8f, 260.0f);
        return;
    }
    if (bar < kTunnel) return;
    if (bar >= kOutro) {
        if (bar < kOutro + 4) bass(m.music, at(bar), kBarSamples - kStepSamples, c.root, 0.7f, 300.0f);
        return;
    }
    const bool rolling = in(bar, kRadial, kSlimy) || bar >= kGlow;
    for (int s = 0; s < 16; ++s) {
        if (rolling) {
            // Root on the off-sixteenths, the octave on each beat's last step.
            if (s % 4 == 0) continue;
            bass(m.music, at(bar, s), kStepSamples - 300, c.root + (s % 4 == 3 ? 12 : 0), 0.85f, 420.0f);
        } else if (s % 4 == 2) {
            bass(m.music, at(bar, s), 2 * kStepSamples - 400, c.root, 0.9f, 360.0f);
        }
    }
}

void pads(Mixer& m, int bar) {
    const Chord& c = chord_at(bar);
    int len_bars = 1;
    if (in(bar, kSlimy, kAmiga)) {
        if ((bar - kSlimy) % 2) return;
        len_bars = 2;
    }
    if (bar >= kOutro + 4) {
        if (bar > kOutro + 4) return;
        len_bars = kSongBars - bar;
    }
    const float vel = bar < kTunnel ? 0.8f + 0.05f * float(bar) : 1.0f;
    const std::vector<int> notes = {c.tones[0], c.tones[1], c.tones[2], c.root + 12};
    pad(m.music, at(bar), int64_t(len_bars) * kBarSamples - 2 * kStepSamples, notes, vel);
}

void arpeggio(Mixer& m, int bar) {
    float vel = 0.8f, cutoff = 2400.0f;
    if (bar < kTunnel) {  // the intro opens the filter bar by bar
        cutoff = 300.0f + 280.0f * float(bar);
        vel = 0.7f + 0.04f * float(bar);
    } else if (in(bar, kSlimy, kAmiga)) {
        if (bar < kSlimy + 8) return;  // the breakdown starts bare
        cutoff = 500.0f + 120.0f * float(bar - kSlimy - 8);
        vel = 0.55f;
    } else if (in(bar, kRadial, kSlimy) || in(bar, kAmiga, kGlow)) {
        vel = 0.5f;  // under the lead
    } else if (bar >= kOutro) {
        vel = 0.8f * float(kSongBars - bar) / float(kSongBars - kOutro);
        cutoff = 2400.0f - 200.0f * float(bar - kOutro);
    }
    const Chord& c = chord_at(bar);
    const int tones[6] = {c.tones[0] + 12, c.tones[1] + 12, c.tones[2] + 12, c.tones[0] + 24, c.tones[1] + 24, c.tones[2] + 24};
    constexpr int kOrder[16] = {0, 2, 4, 1, 3, 5, 2, 4, 0, 2, 4, 1, 5, 3, 4, 2};
    for (int s = 0; s < 16; ++s) {
        const float accent = s % 4 == 0 ? 1.0f : 0.75f;
        const int64_t p = at(bar, s);
        pluck(m.music, p, kStepSamples - 800, tones[kOrder[s]], vel * accent, cutoff, s % 2 ? 0.5f : -0.5f);
        pluck(m.sends, p, kStepSamples - 800, tones[kOrder[s]], vel * accent * 0.5f, cutoff, 0.0f);
    }
}

void melody(Mixer& m, int bar) {
    const std::vector<Note>* theme = nullptr;
    bool doubled = false;
    if (in(bar, kRadial, kSlimy)) theme = &kThemeA;
    else if (in(bar, kAmiga, kGlow)) theme = &kThemeB;
    else if (in(bar, kGlow, kGlow + 8)) theme = &kThemeA, doubled = true;
    else if (in(bar, kGlow + 8, kOutro)) theme = &kThemeB, doubled = true;
    if (!theme) return;
    const int phrase_bar = bar % 4;
    for (const Note& n : *theme) {
        if (n.step / 16 != phrase_bar) continue;
        const int64_t p = at(bar, n.step % 16);
        const int64_t len = int64_t(n.len) * kStepSamples - 600;
        lead(m.lead, p, len, n.note, 0.9f);
        lead(m.sends, p, len, n.note, 0.6f);
        if (doubled) lead(m.lead, p, len, n.note - 12, 0.55f);  // an octave below for weight
    }
}

void accents(Mixer& m, int bar) {
    for (const int b : {kTunnel, 16, kRadial, 32, kAmiga, 64, kGlow, 80, kOutro})
        if (bar == b) m.drums.stamp(at(bar), m.crash_s, 1.0f);
    if (bar == kTunnel - 1) riser(m.drums, at(bar), kBarSamples, 0.7f);
    if (bar == kRiser) riser(m.drums, at(bar), 2 * kBarSamples, 1.0f);
    // A snare roll doubling in speed builds the last bar of the breakdown.
    if (bar == kAmiga - 1)
        for (int s = 0; s < 16; ++s) {
            const float vel = 0.25f + 0.045f * float(s);
            m.drums.stamp(at(bar, s), m.snare_s, vel);
            if (s >= 8) m.drums.stamp(at(bar, s) + kStepSamples / 2, m.snare_s, vel);
        }
}

// The last stage, in time order: ducking, sends, effects, master gain and soft clip.
class FinalMix {
public:
    explicit FinalMix(const SampleSink& sink) : sink_(sink) {}

    // Finishes samples [done, end) and hands them on.
    void finish_until(const Mixer& m, int64_t end) {
        const size_t from = size_t(done_), to = size_t(end);
        if (to <= from) return;
        left_.resize(to - from);
        right_.resize(to - from);
        for (size_t i = from; i < to; ++i) {
            const float g = ducker_.gain(int64_t(i), m.kicks);
            const float ml = m.music.left[i] * g, mr = m.music.right[i] * g;
            float l = m.drums.left[i] + ml + m.lead.left[i];
            float r = m.drums.right[i] + mr + m.lead.right[i];
            echo_.run(m.sends.left[i], m.sends.right[i], l, r);
            reverb_.run(ml * 0.5f + m.sends.left[i], mr * 0.5f + m.sends.right[i], l, r);
            left_[i - from] = soft_clip(l * kMasterGain);
            right_[i - from] = soft_clip(r * kMasterGain);
        }
        sink_(left_.data(), right_.data(), to - from);
        done_ = end;
    }

private:
    // Fixed rather than measured, so the song can be handed on before its loudest bar exists;
    // chosen so the loudest bars just touch the soft clip.
    static constexpr float kMasterGain = 0.6f;
    const SampleSink& sink_;
    Ducker ducker_{0.45f};
    Echo echo_{3 * kStepSamples, 0.45f, 0.8f};  // a dotted-eighth echo, in time
    Reverb reverb_{1.0f};
    int64_t done_ = 0;
    std::vector<float> left_, right_;
};

}  // namespace

void render_song(int bars, const SampleSink& sink) {
    bars = std::clamp(bars, 1, kSongBars);
    Mixer m(bars);
    FinalMix final_mix(sink);
    for (int bar = 0; bar < bars; ++bar) {
        drums(m, bar);
        bassline(m, bar);
        pads(m, bar);
        arpeggio(m, bar);
        melody(m, bar);
        accents(m, bar);
        // No note starts before its bar, so everything before the next bar is final now.
        final_mix.finish_until(m, at(bar + 1) < int64_t(m.drums.size()) ? at(bar + 1) : int64_t(m.drums.size()));
    }
    final_mix.finish_until(m, int64_t(m.drums.size()));
}

StereoBuffer render_song(int bars) {
    StereoBuffer out;
    render_song(bars, [&out](const float* l, const float* r, size_t n) {
        out.left.insert(out.left.end(), l, l + n);
        out.right.insert(out.right.end(), r, r + n);
    });
    return out;
}

}  // namespace mk

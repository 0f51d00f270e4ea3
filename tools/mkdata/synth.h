// synth.h — a small offline synthesizer: oscillators, envelopes, a resonant filter, drums,
// and the send effects (echo, reverb) the song is mixed with.
//
// Offers: a stereo Bus, and one function per instrument that renders a single note into a
// bus at a sample position (clipped to the bus). Everything is computed in floats from fixed
// noise seeds, so the same call always adds the same samples. Single-threaded per bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mk {

struct Bus {
    std::vector<float> left, right;
    explicit Bus(std::size_t samples) : left(samples, 0.0f), right(samples, 0.0f) {}
    std::size_t size() const { return left.size(); }
    // Adds a mono sample at position i, placed by pan (-1 left .. 1 right, equal power).
    void add(int64_t i, float value, float pan);
    // Adds a whole pre-rendered sound at `at`, scaled by gain.
    void stamp(int64_t at, const Bus& sound, float gain);
};

float midi_hz(float note);

// Drums, rendered into a bus from `at`. vel is 0..1. The song renders each drum once and
// stamps copies of it, so these run a handful of times per song.
void kick(Bus& bus, int64_t at, float vel);
void snare(Bus& bus, int64_t at, float vel);
void clap(Bus& bus, int64_t at, float vel);
void hat(Bus& bus, int64_t at, float vel, bool open, float pan);
void crash(Bus& bus, int64_t at, float vel);

// Pitched voices: `len` samples held, then released. cutoff in Hz where the voice has a filter.
void bass(Bus& bus, int64_t at, int64_t len, int note, float vel, float cutoff);
void pad(Bus& bus, int64_t at, int64_t len, const std::vector<int>& notes, float vel);
void lead(Bus& bus, int64_t at, int64_t len, int note, float vel);
void pluck(Bus& bus, int64_t at, int64_t len, int note, float vel, float cutoff, float pan);
// A noise sweep rising over `len` samples into the next downbeat.
void riser(Bus& bus, int64_t at, int64_t len, float vel);

// The effects run sample by sample in time order, so the song can be finished and handed
// on in pieces while later bars are still being rendered.

// Gain that dips after every kick, so the sustained parts breathe with the beat.
// kicks must be in time order; gain() must be asked for rising sample positions.
class Ducker {
public:
    explicit Ducker(float depth) : depth_(depth) {}
    float gain(int64_t i, const std::vector<int64_t>& kicks);

private:
    float depth_;
    size_t next_ = 0;
    int64_t last_ = -1;
};

// Ping-pong echo: delay in samples, feedback 0..1; adds its output to out_l / out_r.
class Echo {
public:
    Echo(std::size_t delay, float feedback, float gain);
    void run(float in_l, float in_r, float& out_l, float& out_r);

private:
    std::vector<float> left_, right_;
    std::size_t pos_ = 0;
    float feedback_, gain_, damp_l_ = 0, damp_r_ = 0;
};

// A small room: parallel combs and series allpasses per side; adds to out_l / out_r.
class Reverb {
public:
    explicit Reverb(float gain);
    void run(float in_l, float in_r, float& out_l, float& out_r);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0;
        explicit Comb(std::size_t n);
        float run(float x);
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t pos = 0;
        explicit Allpass(std::size_t n);
        float run(float x);
    };
    std::vector<Comb> combs_[2];
    std::vector<Allpass> passes_[2];
    float gain_;
};

// Rounds off the loudest peaks so the mix never exceeds 0.95.
float soft_clip(float x);

}  // namespace mk

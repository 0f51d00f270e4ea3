// synth.cpp — instruments and effects of the offline synthesizer.
//
// Each instrument renders its note sample by sample in one straight loop: the whole song is a
// few thousand notes and about eight million samples per channel, so the loops stay simple.
#include "tools/mkdata/synth.h"

#include <algorithm>
#include <cmath>

namespace mk {

namespace {

constexpr float kRate = 44100.0f;
constexpr float kPi = 3.14159265f;

// xorshift32: white noise with a fixed seed per note.
struct Noise {
    uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(int32_t(s)) * (1.0f / 2147483648.0f);
    }
};

uint32_t seed_for(int64_t at, uint32_t salt) { return uint32_t(at * 2654435761u) ^ salt ^ 0x9E3779B9u; }

// Band-limited step correction for saw and square edges (polyBLEP).
float blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Osc {
    float phase = 0;
    float saw(float dt) {
        const float v = 2.0f * phase - 1.0f - blep(phase, dt);
        advance(dt);
        return v;
    }
    float square(float dt, float width = 0.5f) {
        float v = phase < width ? 1.0f : -1.0f;
        v += blep(phase, dt);
        float t2 = phase - width;
        if (t2 < 0) t2 += 1.0f;
        v -= blep(t2, dt);
        advance(dt);
        return v;
    }
    float sine(float dt) {
        const float v = std::sin(2 * kPi * phase);
        advance(dt);
        return v;
    }
    void advance(float dt) {
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
    }
};

// State-variable filter (trapezoidal): stable under fast cutoff changes.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
    void set(float cutoff, float q) {
        const float g = std::tan(kPi * std::min(cutoff, kRate * 0.45f) / kRate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns low-pass; band and high are left in the out-parameters when asked for.
    float run(float v0, float* band = nullptr, float* high = nullptr) {
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        if (band) *band = v1;
        if (high) *high = v0 - k * v1 - v2;
        return v2;
    }
};

// Attack, decay towards sustain, release once `hold` seconds have passed; times in seconds.
// Exponential stages advance by one multiplication per sample instead of an exp() call.
struct Adsr {
    int64_t i = 0, attack_n, hold_n;
    float sustain, decay_mul, release_mul, decay = 1.0f, held = 0.0f;
    Adsr(float hold, float a, float d, float s, float r)
        : attack_n(std::max<int64_t>(1, int64_t(a * kRate))), hold_n(int64_t(hold * kRate)), sustain(s),
          decay_mul(std::exp(-1.0f / (d * kRate))), release_mul(std::exp(-1.0f / (r * kRate))) {}
    float next() {
        const int64_t n = i++;
        if (n >= hold_n) return held *= release_mul;
        if (n < attack_n) return held = float(n) / float(attack_n);
        decay *= decay_mul;
        return held = sustain + (1 - sustain) * decay;
    }
};

// exp(-t / tau) for t advancing one sample per call.
struct Decay {
    float value = 1.0f, mul;
    explicit Decay(float tau) : mul(std::exp(-1.0f / (tau * kRate))) {}
    float next() { return value *= mul; }
};

// Equal-power gains for a fixed pan position, computed once per note.
struct Pan {
    float l, r;
    explicit Pan(float pan) : l(std::cos((pan + 1.0f) * kPi * 0.25f)), r(std::sin((pan + 1.0f) * kPi * 0.25f)) {}
};

void put(Bus& bus, int64_t i, float value, Pan p) {
    if (i < 0 || size_t(i) >= bus.size()) return;
    bus.left[size_t(i)] += value * p.l;
    bus.right[size_t(i)] += value * p.r;
}

int64_t samples(float seconds) { return int64_t(seconds * kRate); }

}  // namespace

void Bus::add(int64_t i, float value, float pan) {
    if (i < 0 || size_t(i) >= left.size()) return;
    const float angle = (pan + 1.0f) * kPi * 0.25f;
    left[size_t(i)] += value * std::cos(angle);
    right[size_t(i)] += value * std::sin(angle);
}

float midi_hz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

void kick(Bus& bus, int64_t at, float vel) {
    Osc o;
    Noise n{seed_for(at, 1)};
    Decay sweep(0.035f), body(0.3f), click(0.002f);
    const Pan centre(0.0f);
    for (int64_t i = 0; i < samples(0.5f); ++i) {
        const float hz = 46.0f + 120.0f * sweep.next();
        float v = o.sine(hz / kRate) * body.next() + n.next() * 0.25f * click.next();
        v = std::tanh(1.6f * v);
        put(bus, at + i, v * vel * 0.9f, centre);
    }
}

void snare(Bus& bus, int64_t at, float vel) {
    Osc o;
    Noise n{seed_for(at, 2)};
    Svf f;
    f.set(3200.0f, 0.8f);
    Decay pitch(0.01f), tone(0.05f), noise(0.11f);
    const Pan pan(0.05f);
    for (int64_t i = 0; i < samples(0.32f); ++i) {
        float band, high;
        f.run(n.next(), &band, &high);
        const float body = o.sine((190.0f + 60.0f * pitch.next()) / kRate) * tone.next();
        const float rattle = (band * 0.7f + high * 0.5f) * noise.next();
        put(bus, at + i, (body * 0.55f + rattle) * vel * 0.7f, pan);
    }
}

void clap(Bus& bus, int64_t at, float vel) {
    Noise n{seed_for(at, 3)};
    Svf f;
    f.set(1300.0f, 1.6f);
    const Pan pan(-0.1f);
    for (int64_t i = 0; i < samples(0.3f); ++i) {
        const float t = float(i) / kRate;
        // Three quick slaps, then the tail.
        const float slap = t < 0.03f ? std::exp(-std::fmod(t, 0.01f) / 0.002f) : std::exp(-(t - 0.03f) / 0.09f);
        float band;
        f.run(n.next(), &band);
        put(bus, at + i, band * slap * vel * 1.1f, pan);
    }
}

void hat(Bus& bus, int64_t at, float vel, bool open, float pan) {
    Noise n{seed_for(at, 4)};
    Svf f;
    f.set(8000.0f, 0.9f);
    Decay env(open ? 0.22f : 0.03f);
    const Pan p(pan);
    for (int64_t i = 0; i < samples(open ? 0.7f : 0.12f); ++i) {
        float high;
        f.run(n.next(), nullptr, &high);
        put(bus, at + i, high * env.next() * vel * 0.32f, p);
    }
}

void crash(Bus& bus, int64_t at, float vel) {
    Noise nl{seed_for(at, 5)}, nr{seed_for(at, 6)};
    Svf fl, fr;
    fl.set(5000.0f, 0.7f);
    fr.set(5200.0f, 0.7f);
    Decay env(0.8f);
    const Pan left(-1.0f), right(1.0f);
    for (int64_t i = 0; i < samples(2.6f); ++i) {
        const float e = env.next() * vel * 0.22f;
        float hl, hr;
        fl.run(nl.next(), nullptr, &hl);
        fr.run(nr.next(), nullptr, &hr);
        put(bus, at + i, hl * e, left);
        put(bus, at + i, hr * e, right);
    }
}

void bass(Bus& bus, int64_t at, int64_t len, int note, float vel, float cutoff) {
    Osc saw, sub;
    Svf f;
    const float dt = midi_hz(float(note)) / kRate;
    Adsr env(float(len) / kRate, 0.004f, 0.25f, 0.75f, 0.025f);
    Decay filter_env(0.07f);
    const Pan centre(0.0f);
    for (int64_t i = 0; i < len + samples(0.08f); ++i) {
        const float fe = filter_env.next();
        if ((i & 7) == 0) f.set(cutoff * (1.0f + 5.0f * fe), 2.2f);
        const float v = f.run(saw.saw(dt) * 0.7f + sub.sine(dt * 0.5f) * 0.6f);
        put(bus, at + i, v * env.next() * vel * 0.75f, centre);
    }
}

void pad(Bus& bus, int64_t at, int64_t len, const std::vector<int>& notes, float vel) {
    constexpr float kDetune[4] = {-0.14f, -0.05f, 0.06f, 0.13f};  // semitones
    // Every note's four saws are summed before the filters: one filter pair serves the chord.
    std::vector<Osc> osc(notes.size() * 4);
    std::vector<float> dt(osc.size());
    for (size_t k = 0; k < osc.size(); ++k) {
        osc[k].phase = 0.23f * float(k % 4) + 0.11f * float(k / 4);  // no phase-locked attack
        dt[k] = midi_hz(float(notes[k / 4]) + kDetune[k % 4]) / kRate;
    }
    Svf fl, fr;
    fl.set(1500.0f, 0.7f);
    fr.set(1500.0f, 0.7f);
    Adsr env(float(len) / kRate, 0.6f, 1.0f, 0.85f, 0.35f);
    // Two detuned pairs per note, one pair to each side, for width.
    const Pan left(-0.7f), right(0.7f);
    for (int64_t i = 0; i < len + samples(1.2f); ++i) {
        float a = 0, b = 0;
        for (size_t k = 0; k < osc.size(); k += 4) {
            a += osc[k].saw(dt[k]) + osc[k + 2].saw(dt[k + 2]);
            b += osc[k + 1].saw(dt[k + 1]) + osc[k + 3].saw(dt[k + 3]);
        }
        const float e = env.next() * vel * 0.09f;
        put(bus, at + i, fl.run(a) * e, left);
        put(bus, at + i, fr.run(b) * e, right);
    }
}

void lead(Bus& bus, int64_t at, int64_t len, int note, float vel) {
    Osc sq, sw, vib_lfo, pwm_lfo;
    Svf f;
    f.set(3200.0f, 1.3f);
    Adsr env(float(len) / kRate, 0.006f, 0.3f, 0.7f, 0.06f);
    const float base_hz = midi_hz(float(note));
    const Pan centre(0.0f);
    for (int64_t i = 0; i < len + samples(0.2f); ++i) {
        const float t = float(i) / kRate;
        // Vibrato grows in after the attack, as a player would; 0.22 semitone at most.
        const float depth = 0.22f * std::min(1.0f, std::max(0.0f, (t - 0.15f) / 0.2f));
        const float dt = base_hz * (1.0f + 0.0578f * depth * vib_lfo.sine(5.5f / kRate)) / kRate;
        const float width = 0.5f + 0.18f * pwm_lfo.sine(0.7f / kRate);
        const float v = f.run(sq.square(dt, width) * 0.6f + sw.saw(dt * 1.003f) * 0.4f);
        put(bus, at + i, v * env.next() * vel * 0.28f, centre);
    }
}

void pluck(Bus& bus, int64_t at, int64_t len, int note, float vel, float cutoff, float pan) {
    Osc a, b;
    Svf f;
    const float dt = midi_hz(float(note)) / kRate;
    Adsr env(float(len) / kRate, 0.002f, 0.12f, 0.2f, 0.05f);
    Decay filter_env(0.04f);
    const Pan p(pan);
    for (int64_t i = 0; i < len + samples(0.15f); ++i) {
        const float fe = filter_env.next();
        if ((i & 7) == 0) f.set(cutoff * (1.0f + 3.0f * fe), 1.8f);
        const float v = f.run(a.saw(dt) * 0.6f + b.square(dt * 2.0f, 0.3f) * 0.25f);
        put(bus, at + i, v * env.next() * vel * 0.22f, p);
    }
}

void riser(Bus& bus, int64_t at, int64_t len, float vel) {
    Noise n{seed_for(at, 7)};
    Svf f;
    Osc tone;
    for (int64_t i = 0; i < len; ++i) {
        const float x = float(i) / float(len);  // 0 .. 1 over the rise
        if ((i & 7) == 0) f.set(250.0f * std::pow(40.0f, x), 3.0f);
        float band;
        f.run(n.next(), &band);
        const float sweep = tone.sine((220.0f * std::pow(4.0f, x)) / kRate) * 0.15f;
        const float env = x * x * vel * 0.5f;
        // The sweep circles between the speakers as it rises.
        bus.add(at + i, (band + sweep) * env, std::sin(2 * kPi * x * 3.0f) * 0.6f);
    }
}

void Bus::stamp(int64_t at, const Bus& sound, float gain) {
    for (size_t i = 0; i < sound.size(); ++i) {
        const int64_t p = at + int64_t(i);
        if (p < 0) continue;
        if (size_t(p) >= size()) break;
        left[size_t(p)] += sound.left[i] * gain;
        right[size_t(p)] += sound.right[i] * gain;
    }
}

float Ducker::gain(int64_t i, const std::vector<int64_t>& kicks) {
    while (next_ < kicks.size() && kicks[next_] <= i) last_ = kicks[next_++];
    if (last_ < 0) return 1.0f;
    const float since = float(i - last_) / kRate;
    if (since > 0.3f) return 1.0f;
    // A 5 ms slope into the dip: a sudden gain step would click on the sustained notes.
    return 1.0f - depth_ * std::min(1.0f, since / 0.005f) * std::exp(-since / 0.07f);
}

Echo::Echo(size_t delay, float feedback, float gain)
    : left_(delay, 0.0f), right_(delay, 0.0f), feedback_(feedback), gain_(gain) {}

void Echo::run(float in_l, float in_r, float& out_l, float& out_r) {
    // Two delay lines feeding each other: the repeats bounce from side to side.
    const float back_l = left_[pos_], back_r = right_[pos_];
    damp_l_ += 0.35f * (back_l - damp_l_);  // a gentle low-pass: each repeat a little darker
    damp_r_ += 0.35f * (back_r - damp_r_);
    left_[pos_] = (in_l + in_r) * 0.5f + feedback_ * damp_r_;
    right_[pos_] = feedback_ * damp_l_;
    if (++pos_ == left_.size()) pos_ = 0;
    out_l += damp_l_ * gain_;
    out_r += damp_r_ * gain_;
}

Reverb::Comb::Comb(size_t n) : line(n, 0.0f) {}

float Reverb::Comb::run(float x) {
    const float y = line[pos];
    store = y * 0.75f + store * 0.25f;  // damping: the room swallows highs first
    line[pos] = x + store * 0.84f;
    if (++pos == line.size()) pos = 0;
    return y;
}

Reverb::Allpass::Allpass(size_t n) : line(n, 0.0f) {}

float Reverb::Allpass::run(float x) {
    const float y = line[pos];
    line[pos] = x + y * 0.5f;
    if (++pos == line.size()) pos = 0;
    return y - x;
}

Reverb::Reverb(float gain) : gain_(gain) {
    for (int side = 0; side < 2; ++side) {
        const size_t spread = side ? 23 : 0;  // different lengths decorrelate the sides
        for (const size_t n : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u}) combs_[side].emplace_back(n + spread);
        for (const size_t n : {556u, 441u, 341u}) passes_[side].emplace_back(n + spread);
    }
}

void Reverb::run(float in_l, float in_r, float& out_l, float& out_r) {
    const float in[2] = {in_l * 0.015f, in_r * 0.015f};
    float* out[2] = {&out_l, &out_r};
    for (int side = 0; side < 2; ++side) {
        float acc = 0;
        for (Comb& c : combs_[side]) acc += c.run(in[side]);
        for (Allpass& p : passes_[side]) acc = p.run(acc);
        *out[side] += acc * gain_;
    }
}

float soft_clip(float x) {
    // Cubic knee above 0.8: the few loudest peaks are rounded, the rest passes untouched.
    const float sign = x < 0 ? -1.0f : 1.0f, a = std::fabs(x);
    if (a <= 0.8f) return x;
    const float over = std::min((a - 0.8f) / 0.3f, 1.0f);
    return sign * (0.8f + 0.15f * (1.5f * over - 0.5f * over * over * over));
}

}  // namespace mk

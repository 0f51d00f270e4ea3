// test_audio.cpp — the music layer accepts exactly Ogg Vorbis files, with or without a device,
// and names the file and the reason of every refusal; music of any sample rate, and chained
// files, play at their own speed through a real mixer (SDL's disk writer).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>  // mkfifo

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/audio.h"
#include "app/music_clock.h"
#include "app/music_file.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace {

TEST(Audio, OpensOnlyOggVorbisWithOrWithoutAMixer) {
    const std::string dir = zt::scratch_dir();
    const std::string ogg = dir + "/music.ogg", fake = dir + "/fake.ogg", cut = dir + "/cut.ogg";
    fx::write_ogg(ogg);
    zt::write_file(fake, "P6\n1 1\n255\nabc");
    zt::write_file(cut, zt::read_file(ogg).substr(0, 30));  // the identification header cut short

    // First before the mixer is up (as on a machine without audio), then with SDL's dummy
    // device: the same files must pass and fail.
    for (int with_mixer = 0; with_mixer < 2; ++with_mixer) {
        if (with_mixer) {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            ASSERT_TRUE(audio_init(44100, 32));
        }
        EXPECT_EQ(audio_open_stream((dir + "/absent.ogg").c_str()), nullptr) << with_mixer;
        EXPECT_EQ(audio_open_stream(fake.c_str()), nullptr) << with_mixer;
        std::string why;
        EXPECT_EQ(audio_open_stream(cut.c_str(), &why), nullptr) << with_mixer;
        EXPECT_EQ(why.rfind(cut + ": ", 0), 0u) << why;
        AudioStream* stream = audio_open_stream(ogg.c_str());
        ASSERT_NE(stream, nullptr) << with_mixer;
        audio_play(stream);
        uint32_t heard = 99;
        EXPECT_EQ(audio_music_time(heard), with_mixer == 1) << with_mixer;  // silent: no music clock
        for (int v : {-5, 0, 128, 255, 999}) audio_set_volume(v);
    }
    quit_sdl();
}

// Damaged and hostile music files: each refused with its reason, none blocking.
TEST(MusicFile, RefusesDamagedFilesWithTheReason) {
    const std::string dir = zt::scratch_dir();
    const std::string good = dir + "/good.ogg";
    fx::write_ogg(good);
    const std::string ogg = zt::read_file(good);
    const auto with = [&](const std::string& bytes) {
        return [bytes](const std::string& p) { zt::write_file(p, bytes); };
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"missing", [](const std::string&) {}, "No such file or directory"},
        {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "is a FIFO, not a regular file"},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "is a folder, not a regular file"},
        {"link to a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is a device, not a regular file"},
        {"empty", with(""), "the file is empty"},
        {"a WAV file", with("RIFF\x24\x00\x00\x00WAVEfmt " + std::string(200, '\0')), "not an Ogg Vorbis file"},
        {"a picture", with("P6\n1 1\n255\nabc"), "not an Ogg Vorbis file"},
        {"headers cut short", with(ogg.substr(0, 30)), "not an Ogg Vorbis file"},
        {"headers cut in the codebooks", with(ogg.substr(0, 200)), "not an Ogg Vorbis file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + std::to_string(&c - cases) + ".ogg";
        c.make(path);
        const MusicCheck check = check_music_file(path.c_str());
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.why, c.why);
    }
    const MusicCheck check = check_music_file(good.c_str());
    EXPECT_TRUE(check.ok) << check.why;
    EXPECT_NEAR(double(check.length_ms), 100.0, 1.0);  // the fixture's tone lasts 0.1 s
    EXPECT_EQ(check.rate, 44100u);
}

// What the mixer wrote while a music file played to its end through the layer, with SDL's disk
// writer as the device (a millisecond between buffers: faster than real time).
struct Played {
    int rate = 0;               // the rate the device was opened at
    std::vector<int16_t> left;  // the left channel, from the device's start
    bool ended = false;         // the music played to its end
};

Played play_through_disk_writer(const std::string& ogg, const std::string& raw) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    Played played;
    std::string why;
    if (!audio_start_music(ogg.c_str(), 32, why)) {
        ADD_FAILURE() << why;
        return played;
    }
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&played.rate, &format, &channels);
    uint32_t heard = 0;
    for (int i = 0; i < 6000 && !played.ended; ++i) {  // a minute at most
        played.ended = !audio_music_time(heard);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(audio_close(60000));
    EXPECT_EQ(format, AUDIO_S16SYS);
    EXPECT_EQ(channels, 2);
    const std::string bytes = zt::read_file(raw);
    played.left.resize(bytes.size() / 4);
    for (size_t i = 0; i < played.left.size(); ++i) std::memcpy(&played.left[i], bytes.data() + 4 * i, 2);
    return played;
}

// The span [first, last) of samples louder than a quarter of full scale.
std::pair<size_t, size_t> loud_span(const std::vector<int16_t>& s) {
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > 8192) first = std::min(first, i), last = i + 1;
    return {first, std::max(first, last)};
}

// The frequency (Hz) of a tone from its rising zero crossings over [from, to), placed between
// samples by linear interpolation; 0 when there are fewer than two.
double tone_frequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (!(s[i - 1] < 0 && s[i] >= 0)) continue;
        const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
        if (first < 0) first = at;
        last = at;
        ++crossings;
    }
    return crossings < 2 ? 0 : (crossings - 1) * double(rate) / (last - first);
}

// The rate at which the disk writer wrote the samples. Classic SDL 1.2 writes at the rate it
// opened. The compatibility layer over SDL2 (it reports version 1.2.50 or later) may convert to
// a device rate of its own first and does not report it; there the writer's rate is the one of
// the usual device rates at which the one-second tone lasts a second.
int writer_rate(const Played& played, size_t tone_samples) {
    if (SDL_Linked_Version()->patch < 50) return played.rate;
    for (const int r : {played.rate, 44100, 48000})
        if (std::fabs(double(tone_samples) / r - 1.0) < 0.05) return r;
    return played.rate;
}

// A 1000 Hz tone at each rate must come out at 1000 Hz (before, the device ran at 44.1 kHz and
// the mixer's conversion by powers of two played 48 kHz music 8 % slow).
TEST(Audio, MusicOfEveryRatePlaysAtItsOwnSpeed) {
    const std::string dir = zt::scratch_dir();
    for (const int rate : {8000, 22050, 32000, 44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const std::string ogg = dir + "/" + std::to_string(rate) + ".ogg";
        fx::write_ogg(ogg, fx::Tone{rate, 1000, 1.0, 0.5f});
        const Played played = play_through_disk_writer(ogg, dir + "/" + std::to_string(rate) + ".raw");
        EXPECT_TRUE(played.ended);
        EXPECT_EQ(played.rate, rate);
        const auto [first, last] = loud_span(played.left);
        const int written = writer_rate(played, last - first);
        const size_t margin = (last - first) / 10;  // away from the tone's edges
        const double hz = tone_frequency(played.left, first + margin, last - margin, written);
        EXPECT_NEAR(hz, 1000.0, 5.0);
        EXPECT_NEAR(double(last - first) / written, 1.0, 0.05) << "the tone's length";
    }
    quit_sdl();
}

// Two files joined: the second link plays too, and at its own rate. The mixer's library leaks
// a buffer when a new link starts; the sanitizer build's suppressions must cover it.
TEST(Audio, ChainedFilePlaysToItsSecondLink) {
    const std::string dir = zt::scratch_dir();
    fx::write_ogg(dir + "/a.ogg", fx::Tone{44100, 1000, 0.5, 0.5f});
    fx::write_ogg(dir + "/b.ogg", fx::Tone{44100, 500, 0.5, 0.5f});
    zt::write_file(dir + "/chained.ogg", zt::read_file(dir + "/a.ogg") + zt::read_file(dir + "/b.ogg"));
    const Played played = play_through_disk_writer(dir + "/chained.ogg", dir + "/chained.raw");
    EXPECT_TRUE(played.ended);
    const auto [first, last] = loud_span(played.left);
    ASSERT_GT(last - first, size_t(played.rate) * 9 / 10) << "both links are heard";
    const size_t half = size_t(played.rate) / 2, margin = half / 10;
    EXPECT_NEAR(tone_frequency(played.left, first + margin, first + half - margin, played.rate), 1000.0, 5.0);
    EXPECT_NEAR(tone_frequency(played.left, first + half + margin, last - margin, played.rate), 500.0, 2.5);
    quit_sdl();
}

// The music clock at 1000 frames a second (a frame per ms), 10-frame buffers, two queued:
// a buffer is heard two buffers after it was mixed, at the real rate between mixes.
TEST(MusicClock, GivesThePositionBeingHeard) {
    MusicClock clock;
    clock.rate = 1000;
    clock.buffer_frames = 10;
    EXPECT_FALSE(clock_heard(clock, 0).has_value());  // nothing started
    enum Step { mix, play, pause, resume, ask };
    const struct {
        Step step;
        uint32_t now;      // clock reading: of the mix, or of the question
        uint32_t value;    // play: the position played from
        int64_t expected;  // ask: the position heard; -1 for none
        const char* label;
    } steps[] = {
        {play, 0, 0, 0, ""},
        {mix, 100, 0, 0, ""},
        {ask, 105, 0, 0, "the first buffer is still queued: held at the start"},
        {mix, 110, 0, 0, ""},
        {mix, 120, 0, 0, ""},
        {mix, 130, 0, 0, ""},
        {ask, 130, 0, 10, "the second buffer begins"},
        {ask, 135, 0, 15, "heard at the real rate"},
        {ask, 200, 0, 20, "a late mix: no further than the next buffer"},
        {pause, 0, 0, 0, ""},
        {mix, 140, 0, 0, ""},
        {mix, 150, 0, 0, ""},
        {mix, 160, 0, 0, ""},
        {mix, 170, 0, 0, ""},
        {ask, 175, 0, 40, "paused: what was mixed before the pause ends the sound"},
        {resume, 0, 0, 0, ""},
        {mix, 180, 0, 0, ""},
        {mix, 190, 0, 0, ""},
        {mix, 200, 0, 0, ""},
        {mix, 210, 0, 0, ""},
        {ask, 210, 0, 50, "resumed where it paused"},
        {play, 0, 5000, 0, ""},
        {mix, 220, 0, 0, ""},
        {ask, 225, 0, 5000, "a seek holds its position until it is heard"},
        {mix, 230, 0, 0, ""},
        {mix, 240, 0, 0, ""},
        {ask, 242, 0, 5002, "then runs"},
        {ask, 250, 0, 5010, ""},
    };
    for (const auto& s : steps) {
        switch (s.step) {
        case mix: clock_mixed(clock, 10, s.now); break;
        case play: clock_play(clock, s.value); break;
        case pause: clock_pause(clock); break;
        case resume: clock_resume(clock); break;
        case ask: {
            const std::optional<uint32_t> heard = clock_heard(clock, s.now);
            ASSERT_TRUE(heard.has_value()) << s.label;
            EXPECT_EQ(int64_t(*heard), s.expected) << s.label << " (asked at " << s.now << ")";
        }
        }
    }
    clock_stop(clock);
    EXPECT_FALSE(clock_heard(clock, 300).has_value());
}

}  // namespace

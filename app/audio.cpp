// audio.cpp — the music layer over SDL_mixer, with libvorbisfile as the judge of the file.
#include "app/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "app/music_clock.h"
#include "app/music_file.h"
#include "diag/diagnostics.h"

struct AudioStream {
    Mix_Music* music = nullptr;  // null while the mixer is not running
};

namespace {

// About 23 ms a buffer (1024 sample frames at 44.1 kHz): the sound lags the mixing by a few
// buffers, so small buffers keep picture and sound close. A power of two of sample frames, as
// the drivers want, the nearest to 23 ms for the rate.
int buffer_frames_for(int rate) {
    const double frames = double(rate) * 1024.0 / 44100.0;
    const long power = std::clamp(std::lround(std::log2(std::max(frames, 1.0))), 7L, 13L);
    return 1 << power;
}

bool mixer_open = false;
AudioStream stream;  // the one music stream; freed only when the output is closed
MusicClock music_clock;  // written by the mixer's thread and ours, always under the audio lock

int frame_bytes = 4;  // one sample frame of the opened output: 16-bit stereo

// The mixer's post-mix hook, on its thread with the audio lock held: one more buffer mixed.
void on_mixed(void*, Uint8*, int bytes) {
    clock_mixed(music_clock, uint32_t(bytes / frame_bytes), SDL_GetTicks());
}

// Runs a change of the music and of its clock as one step for the mixer's thread.
template <typename Change>
void locked(Change change) {
    SDL_LockAudio();
    change();
    SDL_UnlockAudio();
}

}  // namespace

bool audio_init(int rate, int channels, std::string* why) {
    if (mixer_open) return true;
    const int buffer_frames = buffer_frames_for(rate);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, 2, buffer_frames) < 0) {
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(channels);
    int frequency = rate, output_channels = 2;
    Uint16 format = MIX_DEFAULT_FORMAT;
    Mix_QuerySpec(&frequency, &format, &output_channels);
    frame_bytes = output_channels * ((format & 0xFF) / 8);
    if (frequency != rate)
        report(Severity::warning, Stream::err,
               "the sound device runs at " + std::to_string(frequency) + " Hz, not the " + std::to_string(rate) +
                   " Hz asked for: the music plays at the wrong speed and pitch",
               Prefix::label);
    locked([&] {
        music_clock = MusicClock{};
        music_clock.rate = uint32_t(frequency);  // the clock counts the frames the device plays
        music_clock.buffer_frames = uint32_t(buffer_frames);
    });
    Mix_SetPostMix(on_mixed, nullptr);
    mixer_open = true;
    return true;
}

namespace {

// Opens the stream of a file already judged by check_music_file.
AudioStream* open_checked(const char* path, const MusicCheck& check, std::string* why) {
    if (!check.ok) {
        if (why) *why = std::string(path) + ": " + check.why;
        return nullptr;
    }
    if (mixer_open) {
        Mix_Music* music = Mix_LoadMUS(path);
        if (!music) {
            if (why) *why = std::string(path) + ": " + Mix_GetError();
            return nullptr;
        }
        stream.music = music;
    }
    return &stream;
}

}  // namespace

AudioStream* audio_open_stream(const char* path, std::string* why) {
    return open_checked(path, check_music_file(path), why);
}

AudioStream* audio_start_music(const char* path, int channels, std::string& why) {
    const MusicCheck check = check_music_file(path);
    std::string no_device;
    if (check.ok && !audio_init(int(check.rate), channels, &no_device)) {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        const std::string asked = driver && *driver ? std::string(" (SDL_AUDIODRIVER=") + driver + ")" : "";
        report(Severity::warning, Stream::err, "no sound" + asked + ": " + no_device);
    }
    AudioStream* stream = open_checked(path, check, &why);  // the file is read once
    if (stream) audio_play(stream);
    return stream;
}

bool start_demo_music(std::string& why) {
    constexpr int mixing_channels = 32;
    return audio_start_music(demo_music_path, mixing_channels, why) != nullptr;
}

void audio_play(AudioStream* s) {
    if (!s || !s->music) return;
    locked([&] {
        if (Mix_PlayMusic(s->music, 0) == 0) clock_play(music_clock, 0);
    });
}

void audio_seek(uint32_t ms) {
    if (!stream.music) return;
    locked([&] {
        if (!Mix_PlayingMusic() && Mix_PlayMusic(stream.music, 0) != 0) return;  // it had played to its end
        Mix_SetMusicPosition(ms / 1000.0);  // Ogg: seconds from the start
        clock_play(music_clock, ms);
    });
}

void audio_pause() {
    if (stream.music) locked([] {
        Mix_PauseMusic();
        clock_pause(music_clock);
    });
}

void audio_resume() {
    if (stream.music) locked([] {
        Mix_ResumeMusic();
        clock_resume(music_clock);
    });
}

bool audio_music_time(uint32_t& ms) {
    if (!stream.music) return false;
    std::optional<uint32_t> heard;
    locked([&] {
        if (!Mix_PlayingMusic()) clock_stop(music_clock);  // played to its end
        heard = clock_heard(music_clock, SDL_GetTicks());
    });
    if (heard) ms = *heard;
    return heard.has_value();
}

void audio_set_volume(int volume) {
    if (!mixer_open) return;
    const int v = volume < 0 ? 0 : (volume > 255 ? 255 : volume);
    Mix_VolumeMusic(v * MIX_MAX_VOLUME / 255);
}

bool audio_close(uint32_t wait_ms) {
    if (!mixer_open) return true;
    mixer_open = false;
    Mix_Music* music = stream.music;
    stream.music = nullptr;
    std::promise<void> done;
    std::future<void> closed = done.get_future();
    std::thread closer([music, done = std::move(done)]() mutable {
        if (music) Mix_FreeMusic(music);
        Mix_CloseAudio();  // waits for the mixer's thread
        done.set_value();
    });
    if (closed.wait_for(std::chrono::milliseconds(wait_ms)) == std::future_status::ready) {
        closer.join();
        return true;
    }
    closer.detach();
    return false;
}

void quit_sdl() {
    // A healthy device's thread wakes within a buffer or two.
    constexpr uint32_t close_wait_ms = 300;
    if (audio_close(close_wait_ms)) {
        SDL_Quit();
        return;
    }
    // The audio subsystem is still closing on the other thread: SDL_Quit would wait for it too.
    SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~Uint32(SDL_INIT_AUDIO));
}

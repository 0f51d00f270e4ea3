// audio.cpp — the music layer over SDL_mixer, with libvorbisfile as the judge of the file.
#include "app/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/music_file.h"
#include <cstdio>
#include <optional>

#include "app/music_clock.h"

struct AudioStream {
    Mix_Music* music = nullptr;  // null while the mixer is not running
};

namespace {

// At most 1024 sample frames a buffer (23 ms at 44.1 kHz): the sound lags the mixing by a
// few buffers, so small buffers keep picture and sound close.
constexpr int buffer_frames = 1024;

bool mixer_open = false;
AudioStream stream;  // the one music stream; never closed, it lives as long as the process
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

bool audio_init(int rate, int channels) {
    if (mixer_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    if (Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, 2, buffer_frames) < 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(channels);
    int frequency = rate, output_channels = 2;
    Uint16 format = MIX_DEFAULT_FORMAT;
    Mix_QuerySpec(&frequency, &format, &output_channels);
    frame_bytes = output_channels * ((format & 0xFF) / 8);
    locked([&] {
        music_clock = MusicClock{};
        music_clock.rate = uint32_t(frequency);
        music_clock.buffer_frames = buffer_frames;
    });
    Mix_SetPostMix(on_mixed, nullptr);
    mixer_open = true;
    return true;
}

AudioStream* audio_open_stream(const char* path, std::string* why) {
    const MusicCheck check = check_music_file(path);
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

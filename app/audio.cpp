// audio.cpp — the music layer over SDL_mixer, with libvorbisfile as the judge of the file.
#include "app/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "app/music_file.h"

struct AudioStream {
    Mix_Music* music = nullptr;  // null while the mixer is not running
};

namespace {

bool mixer_open = false;
AudioStream stream;  // the one music stream; never closed, it lives as long as the process

}  // namespace

bool audio_init(int rate, int channels) {
    if (mixer_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    if (Mix_OpenAudio(rate, MIX_DEFAULT_FORMAT, 2, 4096) < 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(channels);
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
    if (s && s->music) Mix_PlayMusic(s->music, 0);
}

void audio_set_volume(int volume) {
    if (!mixer_open) return;
    const int v = volume < 0 ? 0 : (volume > 255 ? 255 : volume);
    Mix_VolumeMusic(v * MIX_MAX_VOLUME / 255);
}

// audio.cpp — the music layer over SDL_mixer, with libvorbisfile as the judge of the file.
#include "app/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>

struct AudioStream {
    Mix_Music* music = nullptr;  // null while the mixer is not running
};

namespace {

bool mixer_open = false;
AudioStream stream;  // the one music stream; never closed, it lives as long as the process

// True when the file exists and starts with valid Ogg Vorbis headers.
bool is_ogg_vorbis(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    OggVorbis_File vf;
    if (ov_test(file, &vf, nullptr, 0) != 0) {
        std::fclose(file);  // ov_test leaves the file with the caller on failure
        return false;
    }
    ov_clear(&vf);  // closes the file too
    return true;
}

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

AudioStream* audio_open_stream(const char* path) {
    if (!is_ogg_vorbis(path)) return nullptr;
    if (mixer_open) {
        Mix_Music* music = Mix_LoadMUS(path);
        if (!music) return nullptr;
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

// audio.h — the music layer: one Ogg Vorbis stream played through SDL_mixer.
//
// One instance, used from the main thread only (the mixer streams on threads of its own).
// When no audio device can be opened the layer still checks the music file, so a missing
// or broken file is reported the same everywhere, and then stays silent.
#pragma once

#include <string>
#include <cstdint>

struct AudioStream;

// Opens the output at `rate` Hz with `channels` mixing channels. False when no device could
// be opened; the other calls then do nothing audible.
bool audio_init(int rate, int channels);

// Opens an Ogg Vorbis file as the music stream; null when it is missing, not a regular file or
// not Ogg Vorbis, with why (when given) set to "<path>: <reason>".
AudioStream* audio_open_stream(const char* path, std::string* why = nullptr);

// Starts playing the stream once, at once.
void audio_play(AudioStream* stream);
// Plays the stream from ms (starting it again if it had ended); position only while paused.
void audio_seek(uint32_t ms);
void audio_pause();
void audio_resume();

// The position (ms) of the music now reaching the listener: it stays at the start or seek
// point until the mixer's first buffer from there has passed the buffers queued ahead of it.
// False when nothing plays (no device, music not started or played to its end).
bool audio_music_time(uint32_t& ms);

// Music volume 0..255 (clamped), mapped onto the mixer's own range.
void audio_set_volume(int volume);

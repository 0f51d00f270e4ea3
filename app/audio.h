// audio.h — the music layer: one Ogg Vorbis stream played through SDL_mixer.
//
// One instance, used from the main thread only (the mixer streams on threads of its own).
// When no audio device can be opened the layer still checks the music file, so a missing
// or broken file is reported the same everywhere, and then stays silent.
#pragma once

#include <string>
#include <cstdint>

struct AudioStream;

// Opens the output at `rate` Hz with `channels` mixing channels, in buffers of about 23 ms (a
// power of two of sample frames). False when no device could be opened, with SDL's reason in
// why (when given); the other calls then do nothing audible. A device that opens at another
// rate than asked is used as it is, after a WARNING naming both rates on standard error (the
// mixer then converts the music's rate only by powers of two: it plays at the wrong speed).
bool audio_init(int rate, int channels, std::string* why = nullptr);

// What the players do at start-up: opens the output at the file's own sample rate (so the music
// plays at its speed with no conversion), the file as the stream, and plays it. Null when the
// file is refused (why as for audio_open_stream). Without a device it says so on standard error
// ("no sound", the reason and the SDL_AUDIODRIVER asked for, if any) and goes on silently.
AudioStream* audio_start_music(const char* path, int channels, std::string& why);

// The demo's music as both players start it: demo_music_path (app/music_file.h) through
// audio_start_music, with as many mixing channels as the players have always asked for. False
// when the file is refused (why set); without a device the demo goes on silently. Its shape
// is the start-up's MusicStarter (app/startup.h).
bool start_demo_music(std::string& why);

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

// Stops the music and closes the output, waiting at most wait_ms: a device that has stopped
// taking sound keeps the mixer's thread asleep, and closing waits for that thread. True when
// closed; false leaves the thread to the end of the process (the layer is closed either way,
// but the output cannot be opened again).
bool audio_close(uint32_t wait_ms);

// SDL_Quit for the players: closes the music first, and when the device does not let go in
// time quits everything else, so a stalled device never holds the program's exit.
void quit_sdl();

// music_file.h — the judge of the music file: is it a readable Ogg Vorbis file, and how long
// does it play. Shared by the players and the video export, so all of them accept and refuse
// the same files with the same reasons.
//
// No state; needs libvorbisfile only (no SDL, no audio device).
#pragma once

#include <cstdint>
#include <string>

// Where every front end finds the demo's music, relative to the demo's folder.
constexpr const char* demo_music_path = "data/music.ogg";

struct MusicCheck {
    bool ok = false;
    std::string why;         // when not ok: the reason, e.g. "not an Ogg Vorbis file"
    uint64_t length_ms = 0;  // when ok: how long the sound plays
    uint32_t rate = 0;       // when ok: sample frames a second (of the first link of a chained file)
};

// Reads the headers, the sample rate and the length of path. Only a regular file is opened (a FIFO is refused
// without blocking).
MusicCheck check_music_file(const char* path);

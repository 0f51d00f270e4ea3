// music_file.cpp — opening the music file with libvorbisfile to judge it and measure it.
#include "app/music_file.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>

#include "image/regular_file.h"

namespace {

const char* vorbis_reason(int code) {
    switch (code) {
    case OV_EREAD: return "cannot be read";
    case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
    case OV_EVERSION: return "an unsupported Vorbis version";
    case OV_EBADHEADER: return "a damaged Ogg Vorbis file (bad header)";
    default: return "a damaged Ogg Vorbis file";
    }
}

}  // namespace

MusicCheck check_music_file(const char* path) {
    MusicCheck result;
    FILE* file = open_regular_file(path, result.why);
    if (!file) return result;
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0) {
        std::fclose(file);
        result.why = "the file is empty";
        return result;
    }
    std::rewind(file);
    OggVorbis_File vf;
    const int code = ov_open_callbacks(file, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
    if (code != 0) {
        std::fclose(file);  // left with the caller on failure
        result.why = vorbis_reason(code);
        return result;
    }
    const double seconds = ov_time_total(&vf, -1);
    const vorbis_info* info = ov_info(&vf, 0);
    const uint32_t rate = info && info->rate > 0 ? uint32_t(info->rate) : 0;
    ov_clear(&vf);  // closes the file too
    if (!(seconds > 0) || rate == 0) {
        result.why = "holds no sound";
        return result;
    }
    result.ok = true;
    result.rate = rate;
    result.length_ms = uint64_t(std::llround(seconds * 1000.0));
    return result;
}

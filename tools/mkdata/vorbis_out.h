// vorbis_out.h — encoding the song to an Ogg Vorbis stream in memory (libvorbisenc).
//
// Samples are fed in pieces as the song is rendered; the stream's serial number is fixed, so
// the same samples always give the same bytes. One encoder per thread.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mk {

class VorbisEncoder {
public:
    VorbisEncoder() = default;
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;
    ~VorbisEncoder();

    // Stereo at 44100 Hz, variable bit rate at `quality` (-0.1 .. 1; 0.5 is about 160 kbit/s).
    // False with `error` set when the encoder refuses the settings.
    bool open(float quality, std::string& error);
    void write(const float* left, const float* right, std::size_t count);
    // Ends the stream; the complete file is then in bytes().
    void finish();
    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    void drain();
    void append_page(const ogg_page& page);

    bool open_ = false;
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    std::vector<uint8_t> out_;
};

}  // namespace mk

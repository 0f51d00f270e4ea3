// vorbis_out.cpp — Ogg Vorbis encoding of the rendered song.
#include "tools/mkdata/vorbis_out.h"

#include <algorithm>

#include "tools/mkdata/song.h"

namespace mk {

namespace {

// Turns stereo float samples into an Ogg Vorbis file held in memory. open() sets up the codec and
// writes the header pages, write() feeds samples and finish() marks the end; they must run in that
// order. After each hand-over drain() passes finished blocks through the bitrate manager into
// packets and then pages, which append_page() adds to out_.
constexpr int kSerial = 0x5A4F4C4D;  // "ZOLM": fixed instead of random, for identical output
constexpr std::size_t kChunk = 4096;

}  // namespace

VorbisEncoder::~VorbisEncoder() {
    // open_ becomes true only after the encoder accepts the settings, so a failed or unused
    // encoder has nothing to free here. The rest is cleared in reverse order of setup: the block
    // refers to the dsp state, which refers to info_.
    if (!open_) return;
    ogg_stream_clear(&stream_);
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
}

bool VorbisEncoder::open(float quality, std::string& error) {
    vorbis_info_init(&info_);
    if (vorbis_encode_init_vbr(&info_, 2, kSampleRate, quality) != 0) {
        vorbis_info_clear(&info_);
        error = "the Vorbis encoder refused stereo at 44100 Hz";
        return false;
    }
    open_ = true;
    vorbis_comment_init(&comment_);
    vorbis_comment_add_tag(&comment_, "TITLE", "ZOLM");
    vorbis_analysis_init(&dsp_, &info_);
    vorbis_block_init(&dsp_, &block_);
    ogg_stream_init(&stream_, kSerial);

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp_, &comment_, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream_, &header);
    ogg_stream_packetin(&stream_, &header_comment);
    ogg_stream_packetin(&stream_, &header_code);
    ogg_page page;
    // The headers get pages of their own, so audio starts on a fresh page.
    while (ogg_stream_flush(&stream_, &page) != 0) append_page(page);
    return true;
}

void VorbisEncoder::write(const float* left, const float* right, std::size_t count) {
    // Each pass hands over at least one sample, because a count of 0 would tell libvorbis that the
    // stream has ended. 10000 samples go in as 4096, 4096 and 1808.
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kChunk, count - done);
        float** buffer = vorbis_analysis_buffer(&dsp_, int(n));
        std::copy_n(left + done, n, buffer[0]);
        std::copy_n(right + done, n, buffer[1]);
        vorbis_analysis_wrote(&dsp_, int(n));
        drain();
        done += n;
    }
}

void VorbisEncoder::finish() {
    vorbis_analysis_wrote(&dsp_, 0);  // end of stream: flushes the last packets
    drain();
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) append_page(page);
}

void VorbisEncoder::drain() {
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
        vorbis_analysis(&block_, nullptr);
        vorbis_bitrate_addblock(&block_);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
            // Mid-stream, pageout yields a page only once enough data has gathered; the remainder
            // waits in stream_ until finish() flushes it.
            ogg_stream_packetin(&stream_, &packet);
            while (ogg_stream_pageout(&stream_, &page) != 0) append_page(page);
        }
    }
}

void VorbisEncoder::append_page(const ogg_page& page) {
    out_.insert(out_.end(), page.header, page.header + page.header_len);
    out_.insert(out_.end(), page.body, page.body + page.body_len);
}

}  // namespace mk

// test_audio.cpp — the music layer accepts exactly Ogg Vorbis files, with or without a device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/audio.h"
#include "tests/app/fixture.h"
#include "tests/support/test_support.h"

namespace {

TEST(Audio, OpensOnlyOggVorbisWithOrWithoutAMixer) {
    const std::string dir = zt::scratch_dir();
    const std::string ogg = dir + "/music.ogg", fake = dir + "/fake.ogg", cut = dir + "/cut.ogg";
    fx::write_ogg(ogg);
    zt::write_file(fake, "P6\n1 1\n255\nabc");
    zt::write_file(cut, zt::read_file(ogg).substr(0, 30));  // the identification header cut short

    // First before the mixer is up (as on a machine without audio), then with SDL's dummy
    // device: the same files must pass and fail.
    for (int with_mixer = 0; with_mixer < 2; ++with_mixer) {
        if (with_mixer) {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            ASSERT_TRUE(audio_init(44100, 32));
        }
        EXPECT_EQ(audio_open_stream((dir + "/absent.ogg").c_str()), nullptr) << with_mixer;
        EXPECT_EQ(audio_open_stream(fake.c_str()), nullptr) << with_mixer;
        EXPECT_EQ(audio_open_stream(cut.c_str()), nullptr) << with_mixer;
        AudioStream* stream = audio_open_stream(ogg.c_str());
        ASSERT_NE(stream, nullptr) << with_mixer;
        audio_play(stream);
        for (int v : {-5, 0, 128, 255, 999}) audio_set_volume(v);
    }
    SDL_Quit();
}

}  // namespace

// The SDL2_mixer back end on SDL's dummy sound driver: ids to channels, stop by id, silence for files
// that cannot be decoded, and the record the event log hears.
#include <cstdlib>

#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/mixer_audio.h"
#include "engine/core/assets.h"
#include "tests/engine/scratch_dir.h"

namespace {

// A mono 16-bit WAV of `samples` samples of a square wave.
std::string wav(int samples) {
    std::string data;
    for (int i = 0; i < samples; ++i) {
        // The sign flips every 50 samples, so one full wave takes 100 samples, which at 22050 Hz
        // is a tone of 220.5 Hz.
        int16_t v = (i / 50) % 2 ? 8000 : -8000;
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // Both helpers copy the value's bytes as they lie in memory, so the header comes out in the
    // little-endian order a RIFF file needs when the host is little-endian too.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples. With 22050 samples the data is 44100 bytes, the RIFF size 44136,
    // and the sound lasts one second.
    return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) +
           u32(44100) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

struct MixerFixture : testing::Test {
    MixerFixture() {
        // Set before the mixer opens, because SDL reads this variable when its audio starts.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir.write("tone.wav", wav(22050));
        dir.write("broken.wav", "RIFF this is not a sound at all");
        eng::assets().setRoot(dir.path());
        log = std::make_unique<enginetest::LogCapture>();
        mixer = desktop::MixerAudio::open();
    }
    ~MixerFixture() override {
        // The mixer goes first, while the log capture and the scratch files still exist. The asset
        // root is put back last, so later tests in this process do not look in a folder that is
        // gone.
        mixer.reset();
        log.reset();
        eng::assets().setRoot(TUNALOO_ASSET_DIR);
    }
    enginetest::ScratchDir dir;
    std::unique_ptr<enginetest::LogCapture> log;
    std::unique_ptr<desktop::MixerAudio> mixer;
};

TEST_F(MixerFixture, EffectIdsMapToTheirChannelsAndStopByIdStopsOnlyThatOne) {
    ASSERT_NE(mixer, nullptr) << "no dummy sound driver";
    unsigned a = mixer->playEffect("tone.wav", true, 1, 0, 1);
    unsigned b = mixer->playEffect("tone.mp3", true, 1, -1, 0.5f); // found as tone.wav
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    int ca = mixer->channelOf(a), cb = mixer->channelOf(b);
    EXPECT_GE(ca, 0);
    EXPECT_GE(cb, 0);
    EXPECT_NE(ca, cb);
    mixer->stopEffect(a);
    // -1 is the answer for an id that holds no channel.
    EXPECT_EQ(mixer->channelOf(a), -1);
    EXPECT_EQ(mixer->channelOf(b), cb);
    mixer->stopAllEffects();
    EXPECT_EQ(mixer->channelOf(b), -1);
    // The record hears every call, with the same ids.
    ASSERT_EQ(mixer->calls().size(), 4u);
    // The four records are two plays, the stop by id and the stop of all, in call order; channelOf
    // leaves none.
    EXPECT_EQ(mixer->calls()[1].id, b);
    // The record keeps the name as it was asked for, not the file that was found in its place.
    EXPECT_EQ(mixer->calls()[1].file, "tone.mp3");
    EXPECT_EQ(mixer->calls()[2].op, eng::AudioCall::Op::EffectStop);
}

TEST_F(MixerFixture, MoreEffectsThanChannelsGetMoreChannels) {
    ASSERT_NE(mixer, nullptr) << "no dummy sound driver";
    std::vector<unsigned> ids;
    for (int i = 0; i < desktop::MixerAudio::kStartChannels + 5; ++i) ids.push_back(mixer->playEffect("tone.wav", true, 1, 0, 1));
    for (unsigned id : ids) EXPECT_GE(mixer->channelOf(id), 0) << id;
}

TEST_F(MixerFixture, AFileThatCannotBeDecodedIsLoggedOnceAndPlaysAsSilence) {
    ASSERT_NE(mixer, nullptr) << "no dummy sound driver";
    unsigned a = mixer->playEffect("broken.wav", false, 1, 0, 1);
    unsigned b = mixer->playEffect("broken.wav", false, 1, 0, 1);
    // A failed effect still uses up an id, so callers get rising non-zero ids whether or not a
    // sound is heard.
    EXPECT_GT(a, 0u);
    EXPECT_GT(b, a);
    EXPECT_EQ(mixer->channelOf(a), -1);
    mixer->playMusic("broken.wav", true);
    mixer->playMusic("broken.wav", true);
    int notices = 0;
    for (auto& line : log->lines()) notices += line.find("cannot decode broken.wav") != std::string::npos;
    EXPECT_EQ(notices, 2); // once as an effect, once as music
    // A good effect still plays after it.
    EXPECT_GE(mixer->channelOf(mixer->playEffect("tone.wav", true, 1, 0, 1)), 0);
}

TEST_F(MixerFixture, ShutdownStopsEverythingAndLaterCallsOnlyRecord) {
    ASSERT_NE(mixer, nullptr) << "no dummy sound driver";
    unsigned a = mixer->playEffect("tone.wav", true, 1, 0, 1);
    mixer->playMusic("tone.wav", true);
    mixer->shutdown();
    EXPECT_EQ(mixer->channelOf(a), -1);
    unsigned b = mixer->playEffect("tone.wav", true, 1, 0, 1);
    // Ids keep counting after shutdown, and the music call in between took none of them.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(mixer->channelOf(b), -1);
}

} // namespace

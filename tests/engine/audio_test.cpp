/*
 * Checks the audio back end that records calls in place of playing sound, and the engine that
 * forwards to whichever back end is installed. The recorder keeps two things: a log of calls with
 * their arguments, and a model of what would be heard, such as the current track, paused flags,
 * active effect ids and volume. The engine tests swap back ends and look at the recorder or a
 * plain counter to see what arrived. The engine comes from eng::audio() and outlives the test, so
 * whatever back end a test installs stays until it is replaced.
 */
#include "engine/audio/audio_engine.h"

#include <gtest/gtest.h>

namespace {

using eng::AudioCall;
using eng::RecordingAudio;
using Op = AudioCall::Op;

TEST(RecordingAudio, RecordsEveryCallInOrderWithIdsFromOne) {
    RecordingAudio a;
    a.playMusic("menu.mp3", true);
    // The arguments after the name are loop, pitch, pan and gain, as the checks on the second
    // effect below confirm.
    const unsigned first = a.playEffect("pop_13.mp3", false, 1.0f, 0.0f, 1.0f);
    const unsigned second = a.playEffect("drum.mp3", true, 1.5f, -0.5f, 0.25f);
    a.stopEffect(first);
    a.setMusicVolume(0.05f);
    a.pauseAllEffects();
    a.resumeAllEffects();
    a.stopAllEffects();
    a.pauseMusic();
    a.resumeMusic();
    a.stopMusic();
    a.shutdown();

    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    const std::vector<Op> ops = {Op::MusicPlay,   Op::EffectPlay,     Op::EffectPlay,      Op::EffectStop,
                                 Op::MusicVolume, Op::EffectPauseAll, Op::EffectResumeAll, Op::EffectStopAll,
                                 Op::MusicPause,  Op::MusicResume,    Op::MusicStop,       Op::Shutdown};
    // Stops the test on a length mismatch, since the loop and the checks below index into the log.
    ASSERT_EQ(a.calls().size(), ops.size());
    for (size_t i = 0; i < ops.size(); ++i)
        EXPECT_EQ(a.calls()[i].op, ops[i]) << i;

    // Indexes follow the calls above: 0 is the music, 2 the second effect, 3 the stop carrying the
    // first effect's id, and 4 the volume.
    const auto& c = a.calls();
    EXPECT_EQ(c[0].file, "menu.mp3");
    EXPECT_TRUE(c[0].loop);
    EXPECT_EQ(c[2].file, "drum.mp3");
    EXPECT_TRUE(c[2].loop);
    EXPECT_EQ(c[2].id, 2u);
    EXPECT_EQ(c[2].pitch, 1.5f);
    EXPECT_EQ(c[2].pan, -0.5f);
    EXPECT_EQ(c[2].gain, 0.25f);
    EXPECT_EQ(c[3].id, 1u);
    EXPECT_EQ(c[4].value, 0.05f);

    a.clear();
    EXPECT_TRUE(a.calls().empty());
    EXPECT_EQ(a.playEffect("x.mp3", false, 1, 0, 1), 3u); // ids keep counting after clear
}

// Follows the modelled state through music, effects and shutdown. Pausing sticks just while a
// track is set, and starting another track lifts the pause.
TEST(RecordingAudio, TracksWhatWouldBeAudible) {
    RecordingAudio a;
    EXPECT_EQ(a.music(), "");
    a.pauseMusic(); // nothing playing: nothing to pause
    EXPECT_FALSE(a.musicPaused());

    a.playMusic("menu.mp3", true);
    EXPECT_EQ(a.music(), "menu.mp3");
    a.pauseMusic();
    EXPECT_TRUE(a.musicPaused());
    a.playMusic("level.mp3", false); // a new track starts audible
    EXPECT_EQ(a.music(), "level.mp3");
    EXPECT_FALSE(a.musicPaused());
    a.pauseMusic();
    a.resumeMusic();
    EXPECT_FALSE(a.musicPaused());
    a.stopMusic();
    EXPECT_EQ(a.music(), "");

    // Effects that do not loop stay active too, since nothing really plays and so nothing ends by
    // itself. After stopping e2, both e1 and e3 are therefore still in the set.
    const unsigned e1 = a.playEffect("a.mp3", false, 1, 0, 1);
    const unsigned e2 = a.playEffect("b.mp3", true, 1, 0, 1);
    const unsigned e3 = a.playEffect("c.mp3", false, 1, 0, 1);
    a.stopEffect(e2);
    a.stopEffect(99); // unknown ids are harmless
    EXPECT_EQ(a.activeEffects(), (std::set<unsigned>{e1, e3}));
    a.pauseAllEffects();
    EXPECT_TRUE(a.effectsPaused());
    a.resumeAllEffects();
    EXPECT_FALSE(a.effectsPaused());
    a.stopAllEffects();
    EXPECT_TRUE(a.activeEffects().empty());

    // Starts music and an effect again so that shutdown has both kinds of state to clear.
    a.playMusic("menu.mp3", true);
    a.playEffect("d.mp3", true, 1, 0, 1);
    a.shutdown();
    EXPECT_EQ(a.music(), "");
    EXPECT_TRUE(a.activeEffects().empty());
}

TEST(RecordingAudio, VolumeIsHeldToZeroToOne) {
    struct Case {
        float given, heard;
    };
    const std::vector<Case> cases = {{0.05f, 0.05f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-0.2f, 0.0f}};
    for (const auto& c : cases) {
        RecordingAudio a;
        a.setMusicVolume(c.given);
        EXPECT_EQ(a.musicVolume(), c.heard) << c.given;
        EXPECT_EQ(a.calls().back().value, c.given) << c.given;
    }
    EXPECT_EQ(RecordingAudio().musicVolume(), 1.0f);
}

TEST(RecordingAudio, ListenerHearsEachCallAndMayPlayMore) {
    RecordingAudio a;
    std::vector<Op> heard;
    // The effects played in here call the listener again, but with EffectPlay, so the test on the
    // operation ends the recursion after one level.
    a.setListener([&](const AudioCall& c) {
        heard.push_back(c.op);
        // Playing from inside the listener (an echo) must not disturb the call being reported.
        if (c.op == Op::MusicPlay) {
            // Adds 64 log entries while c is still in use. If c pointed into a growing vector, it
            // could dangle by the time its file is checked.
            for (int i = 0; i < 64; ++i)
                a.playEffect("echo.mp3", false, 1, 0, 1);
            EXPECT_EQ(c.file, "menu.mp3");
        }
    });
    a.playMusic("menu.mp3", false);
    a.stopMusic();
    // One music start, 64 echoes and one stop make 66.
    EXPECT_EQ(heard.size(), 66u);
    EXPECT_EQ(heard.front(), Op::MusicPlay);
    EXPECT_EQ(heard.back(), Op::MusicStop);
    EXPECT_EQ(a.calls().size(), 66u);
}

// A back end that only counts, to see the engine forward to whatever is installed.
class CountingBackend : public eng::AudioBackend {
  public:
    // Borrows the counter, which must outlive the back end.
    explicit CountingBackend(int* calls) : m_calls(calls) {}
    void playMusic(const std::string&, bool) override { ++*m_calls; }
    void stopMusic() override { ++*m_calls; }
    void pauseMusic() override { ++*m_calls; }
    void resumeMusic() override { ++*m_calls; }
    void setMusicVolume(float) override { ++*m_calls; }
    // Counts first, then builds the id from the new count, so a second call returns 42. That is
    // easy to tell from the recorder's small ids.
    unsigned playEffect(const std::string&, bool, float, float, float) override { return 40u + ++*m_calls; }
    void stopEffect(unsigned) override { ++*m_calls; }
    void stopAllEffects() override { ++*m_calls; }
    void pauseAllEffects() override { ++*m_calls; }
    void resumeAllEffects() override { ++*m_calls; }
    void shutdown() override { ++*m_calls; }

  private:
    int* m_calls;
};

TEST(AudioEngine, ForwardsToTheInstalledBackend) {
    auto& engine = eng::audio();
    ASSERT_NE(engine.recorder(), nullptr); // recording by default

    // A new recorder starts with an empty log, so calls made earlier through the shared engine
    // cannot affect the checks.
    engine.setBackend(std::make_unique<RecordingAudio>());
    // Passes just a name, to pin down the engine's default arguments.
    engine.playEffect("tap.mp3");
    const auto& played = engine.recorder()->calls().back();
    EXPECT_EQ(played.op, Op::EffectPlay);
    EXPECT_FALSE(played.loop);
    EXPECT_EQ(played.pitch, 1.0f);
    EXPECT_EQ(played.pan, 0.0f);
    EXPECT_EQ(played.gain, 1.0f);
    engine.playBackgroundMusic("menu.mp3", true);
    engine.pauseBackgroundMusic();
    EXPECT_TRUE(engine.recorder()->musicPaused());

    int count = 0;
    engine.setBackend(std::make_unique<CountingBackend>(&count));
    // recorder() gives null for a back end of another kind, so callers have to check it before
    // use.
    EXPECT_EQ(engine.recorder(), nullptr);
    engine.playBackgroundMusic("m.mp3", true);
    EXPECT_EQ(engine.playEffect("e.mp3"), 42u);
    engine.stopAllEffects();
    engine.end();
    // Music, effect, stop and end make four; installing the back end added no call to the count.
    EXPECT_EQ(count, 4);

    // Also removes the counting back end while count still exists, because the engine would
    // otherwise keep a pointer to a local variable after the test returns.
    engine.setBackend(nullptr); // never left without a back end
    ASSERT_NE(engine.recorder(), nullptr);
    engine.stopBackgroundMusic();
    // Exactly one call shows that the replacement recorder is new and that installing it logs
    // nothing.
    EXPECT_EQ(engine.recorder()->calls().size(), 1u);
}

} // namespace

/*
 * Checks the audio players that make no sound: one that records calls for other tests to look at,
 * and one that just keeps the state callers ask for. Most tests build a fresh player, run a few
 * calls and compare its queries; the music states are a table of scripts run through one
 * parameterized test. The last test follows the global audio() access as a backend is set and
 * taken away, so it depends on process-wide state and must put it back.
 */
#include "engine/audio/RecordingAudioPlayer.h"

#include <gtest/gtest.h>

#include "engine/app/SceneManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SilentAudioPlayer.h"
#include "engine/backend/headless/HeadlessBackend.h"

using engine::PlayedSound;
using engine::RecordingAudioPlayer;

namespace {

TEST(RecordingAudioPlayer, RecordsEffectsAndMusicInOrderWithTheirParameters) {
  RecordingAudioPlayer p;
  // Music goes into the same list as effects, with pitch 1, pan 0 and gain 1 filled in. The last
  // field of PlayedSound tells the two apart, which is how effects() comes to 3 of the 4 entries.
  p.playBackgroundMusic("music/bg.mp3", true);
  p.playEffect("sound/move.mp3");
  p.playEffect("sound/win.mp3", false, 1.5f, -0.5f, 0.25f);
  p.playEffect("sound/move.mp3");

  // An ASSERT, because the lines below index the list and would read past its end if it were
  // short.
  ASSERT_EQ(p.played().size(), 4u);
  EXPECT_EQ(p.played()[0], (PlayedSound{"music/bg.mp3", true, 1.0f, 0.0f, 1.0f, true}));
  EXPECT_EQ(p.played()[2], (PlayedSound{"sound/win.mp3", false, 1.5f, -0.5f, 0.25f, false}));
  EXPECT_EQ(p.effects().size(), 3u);
  EXPECT_EQ(p.effectCount("sound/move.mp3"), 2u);
  EXPECT_EQ(p.effectCount("music/bg.mp3"), 0u) << "music is not an effect";
  // The text form notes the loop but leaves out pitch, pan and gain: the win sound reads like a
  // plain call here. Compare played() where the parameters matter.
  EXPECT_EQ(p.calls(), (std::vector<std::string>{"playBackgroundMusic music/bg.mp3 loop", "playEffect sound/move.mp3",
                                                 "playEffect sound/win.mp3", "playEffect sound/move.mp3"}));
  p.clearRecord();
  EXPECT_TRUE(p.played().empty());
  EXPECT_EQ(p.musicPath(), "music/bg.mp3") << "clearing the record keeps the state";
}

// One row of the table: a script to run on a new player and the answers expected afterwards. The
// scripts capture nothing, so they convert to plain function pointers.
struct MusicCase {
  const char* name;
  void (*script)(RecordingAudioPlayer&);
  bool playing;
  bool paused;
  const char* path;
};

class MusicState : public ::testing::TestWithParam<MusicCase> {};

TEST_P(MusicState, FollowsTheCalls) {
  RecordingAudioPlayer p;
  // The player is made inside the test body, so no row sees the state another one left.
  GetParam().script(p);
  EXPECT_EQ(p.isBackgroundMusicPlaying(), GetParam().playing);
  EXPECT_EQ(p.isMusicPaused(), GetParam().paused);
  EXPECT_EQ(p.musicPath(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MusicState,
    ::testing::Values(MusicCase{"nothing", [](RecordingAudioPlayer&) {}, false, false, ""},
                      MusicCase{"played", [](RecordingAudioPlayer& p) { p.playBackgroundMusic("a.mp3", true); }, true,
                                false, "a.mp3"},
                      MusicCase{"paused",
                                [](RecordingAudioPlayer& p) {
                                  p.playBackgroundMusic("a.mp3", true);
                                  // Paused music counts as not playing, and isMusicPaused() is
                                  // what tells it from stopped music, where both answers are
                                  // false.
                                  p.pauseBackgroundMusic();
                                },
                                false, true, "a.mp3"},
                      MusicCase{"resumed",
                                [](RecordingAudioPlayer& p) {
                                  p.playBackgroundMusic("a.mp3", true);
                                  p.pauseBackgroundMusic();
                                  p.resumeBackgroundMusic();
                                },
                                true, false, "a.mp3"},
                      MusicCase{"stopped",
                                [](RecordingAudioPlayer& p) {
                                  p.playBackgroundMusic("a.mp3", true);
                                  p.stopBackgroundMusic();
                                },
                                false, false, ""},
                      MusicCase{"pause without music", [](RecordingAudioPlayer& p) { p.pauseBackgroundMusic(); }, false,
                                false, ""},
                      MusicCase{"replaced while paused",
                                [](RecordingAudioPlayer& p) {
                                  p.playBackgroundMusic("a.mp3", true);
                                  p.pauseBackgroundMusic();
                                  // A new track starts playing and clears the pause of the old
                                  // one; it does not take the pause over.
                                  p.playBackgroundMusic("b.mp3", false);
                                },
                                true, false, "b.mp3"}),
    [](const ::testing::TestParamInfo<MusicCase>& param) {
      // GoogleTest accepts letters, digits and underscores in a parameter name, so "pause without
      // music" becomes "pause_without_music". Two rows must not end up with the same name.
      std::string n = param.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

TEST(RecordingAudioPlayer, LoopingEffectsStayActiveUntilStoppedAndVolumesClamp) {
  RecordingAudioPlayer p;
  // The same path played twice gives two ids, so stopEffect(a) ends one loop and leaves the other
  // running.
  const unsigned a = p.playEffect("sound/deal.mp3", true);
  const unsigned b = p.playEffect("sound/deal.mp3", true);
  // Plays once, so it is not counted as active: three calls, a count of 2.
  p.playEffect("sound/click.mp3");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(p.activeEffectCount(), 2u);
  p.stopEffect(a);
  EXPECT_EQ(p.activeEffectCount(), 1u);
  p.stopAllEffects();
  EXPECT_EQ(p.activeEffectCount(), 0u);

  p.setEffectsVolume(1.7f);
  p.setBackgroundMusicVolume(-0.2f);
  // Exact comparison works here because clamping returns the bound itself: 1.7 becomes 1 and -0.2
  // becomes 0.
  EXPECT_EQ(p.getEffectsVolume(), 1.0f);
  EXPECT_EQ(p.getBackgroundMusicVolume(), 0.0f);

  p.preloadEffect("sound/click.mp3");
  p.preloadBackgroundMusic("music/bg.mp3");
  EXPECT_EQ(p.preloadedEffects().count("sound/click.mp3"), 1u);
  EXPECT_EQ(p.preloadedMusic().count("music/bg.mp3"), 1u);
  p.unloadEffect("sound/click.mp3");
  EXPECT_EQ(p.preloadedEffects().count("sound/click.mp3"), 0u);
}

// Nothing is heard, yet play, pause, resume and stop must move the state as a real player would,
// or callers that ask before acting would take another path.
TEST(SilentAudioPlayer, KeepsTheStateCallersQuery) {
  engine::SilentAudioPlayer p;
  p.playBackgroundMusic("a.mp3", true);
  EXPECT_TRUE(p.isBackgroundMusicPlaying());
  p.pauseBackgroundMusic();
  EXPECT_FALSE(p.isBackgroundMusicPlaying());
  p.resumeBackgroundMusic();
  p.stopBackgroundMusic();
  EXPECT_FALSE(p.isBackgroundMusicPlaying());
  p.setEffectsVolume(2.0f);
  EXPECT_EQ(p.getEffectsVolume(), 1.0f);
  // Separate calls give separate ids even without sound, so code that stores them can still tell
  // its effects apart.
  EXPECT_NE(p.playEffect("x.mp3"), p.playEffect("x.mp3"));
}

TEST(AudioEngine, HandsOutTheBackendsPlayerWhileOneIsSetAndSilenceOtherwise) {
  // Holds only if no test before this one in the process left a backend set.
  EXPECT_FALSE(engine::AudioEngine::hasPlayer());
  EXPECT_NE(dynamic_cast<engine::SilentAudioPlayer*>(&engine::audio()), nullptr);

  engine::HeadlessBackend backend;
  engine::SceneManager::getInstance().setBackend(&backend);
  // Compares addresses: audio() must hand out the backend's own player, not a copy, so that the
  // effect played through it shows in the backend's record below.
  EXPECT_EQ(&engine::audio(), &backend.getAudioPlayer());
  engine::audio().playEffect("sound/move.mp3");
  EXPECT_EQ(backend.getRecordingAudioPlayer().effectCount("sound/move.mp3"), 1u);

  // Comes before `backend`, a local, goes out of scope, so the scene manager is gone while the
  // backend it was given still exists.
  engine::SceneManager::destroyInstance();
  EXPECT_FALSE(engine::AudioEngine::hasPlayer());
  EXPECT_NE(dynamic_cast<engine::SilentAudioPlayer*>(&engine::audio()), nullptr);
}

}  // namespace

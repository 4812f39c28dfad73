/*
 * Checks the audio player and the sound decoding under it without a loudspeaker, on SDL's dummy
 * driver. The suite writes two sine-tone WAV files and one text file posing as a WAV into a
 * temporary directory, and the tests play, decode or fail on them. Player state is read back
 * through its own queries, faults through captured log lines, and the closing of the idle device
 * through a hand-moved clock and the process's thread names. The driver is chosen by an
 * environment variable, which has to be set before a player is constructed.
 */
#include "engine/backend/sdl/SdlAudioPlayer.h"
#include "engine/backend/sdl/SoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "support/LogCapture.h"

using engine::SdlAudioPlayer;

namespace {

// A mono 16-bit PCM WAV of a sine tone.
void writeWav(const std::string& path, double seconds, int rate = 22050) {
  // Half a second at the default rate gives 0.5 * 22050 = 11025 frames, one 16-bit sample per
  // frame.
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::vector<int16_t> samples(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    samples[i] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
  }
  // Writes the bytes as they lie in memory, which matches WAV's little-endian fields on a
  // little-endian machine.
  auto put32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(path, std::ios::binary);
  const uint32_t dataBytes = frames * 2;
  o.write("RIFF", 4);
  // The RIFF size counts what follows its own field: 36 header bytes plus the samples, so 36 +
  // 22050 = 22086 for the half-second click.
  put32(o, 36 + dataBytes);
  o.write("WAVEfmt ", 8);
  put32(o, 16);
  put16(o, 1);  // PCM
  put16(o, 1);  // mono
  put32(o, static_cast<uint32_t>(rate));
  // Bytes per second: one channel of two bytes per frame. The next two fields repeat that as 2
  // bytes per frame and 16 bits per sample.
  put32(o, static_cast<uint32_t>(rate) * 2);
  put16(o, 2);
  put16(o, 16);
  o.write("data", 4);
  put32(o, dataBytes);
  o.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// The warning and error lines: what the player says about a fault.
std::vector<std::string> faults(const harness::LogCapture& log) {
  std::vector<std::string> out;
  for (const harness::LogCapture::Line& line : log.lines()) {
    // Info lines are left out, so ordinary messages do not disturb the counts the tests make.
    if (line.level != engine::LogLevel::Info) out.push_back(line.text);
  }
  return out;
}

// The sound files are written once for the suite and shared by its tests, which only read them.
// The process id in the directory name keeps test processes running side by side from deleting
// each other's files.
class SdlAudioPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("sdl-audio-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    writeWav((dir_ / "music.wav").string(), 2.0);
    writeWav((dir_ / "click.wav").string(), 0.5);
    // This file exists and opens but cannot be decoded, which is a different failure from
    // absent.wav, a name that is not created here.
    std::ofstream((dir_ / "broken.wav").string()) << "not a sound";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  // Overwrites the variable before each test, because the test without a sound device sets a
  // driver name that does not exist, and that would otherwise carry over to later tests in the
  // same process.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  static std::string file(const char* name) { return (dir_ / name).string(); }
  static std::filesystem::path dir_;
};
std::filesystem::path SdlAudioPlayerTest::dir_;

TEST_F(SdlAudioPlayerTest, MusicPlaysPausesResumesAndStops) {
  SdlAudioPlayer player;
  ASSERT_TRUE(player.hasDevice()) << "the dummy driver always opens";
  // Preloading must not start the music, as the next check shows.
  player.preloadBackgroundMusic(file("music.wav"));
  EXPECT_FALSE(player.isBackgroundMusicPlaying());
  player.playBackgroundMusic(file("music.wav"), true);
  EXPECT_TRUE(player.isBackgroundMusicPlaying());
  player.pauseBackgroundMusic();
  EXPECT_FALSE(player.isBackgroundMusicPlaying());
  player.resumeBackgroundMusic();
  EXPECT_TRUE(player.isBackgroundMusicPlaying());
  player.stopBackgroundMusic();
  EXPECT_FALSE(player.isBackgroundMusicPlaying());
  player.resumeBackgroundMusic();  // nothing to resume after a stop
  EXPECT_FALSE(player.isBackgroundMusicPlaying());
}

// The threads of SDL's audio devices in this process.
int audioThreads() {
  // Counts through Linux's /proc, where each thread has a directory whose comm file holds its
  // name. The rfind from position 0 is a prefix test, so a number after SDLAudio does not matter.
  // A thread that ends during the walk has no readable name and is not counted.
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("SDLAudio", 0) == 0) ++n;
  }
  return n;
}

// Nothing sounding, the device closes after its rest time, so no thread
// wakes to play silence; the next sound opens it again, and what was paused
// goes on where it was.
TEST_F(SdlAudioPlayerTest, DeviceRestsInSilenceAndWakesForTheNextSound) {
  // The player reads this variable as its clock, so the test can let long silences pass without
  // sleeping.
  double now = 100;
  SdlAudioPlayer player(true, [&now] { return now; });
  ASSERT_TRUE(player.hasDevice());
  const double rest = SdlAudioPlayer::REST_SECONDS;
  // Moving the clock alone changes nothing that the test can see; update() is where the player
  // gets to act on the new time.
  auto restFor = [&](double seconds) {
    now += seconds;
    player.update();
  };
  EXPECT_TRUE(player.isDeviceAwake());
  EXPECT_DOUBLE_EQ(player.secondsUntilUpdate(), rest);
  // The two steps add up to exactly the rest time: still awake half a second before it, closed
  // once it is reached.
  restFor(rest - 0.5);
  EXPECT_TRUE(player.isDeviceAwake()) << "too early";
  restFor(0.5);
  EXPECT_FALSE(player.isDeviceAwake());
  EXPECT_EQ(audioThreads(), 0);
  EXPECT_EQ(player.secondsUntilUpdate(), std::numeric_limits<double>::infinity()) << "nothing to wake the loop for";

  // An effect: awake for its length and the rest time after it.
  const unsigned click = player.playEffect(file("click.wav"));
  ASSERT_NE(click, 0u);
  EXPECT_TRUE(player.isDeviceAwake());
  EXPECT_NEAR(player.secondsUntilUpdate(), 0.5 + rest, 1e-3);
  // The clock is about to jump ahead of the real playback, so the click is stopped by hand.
  // Otherwise it could still be sounding when the time is up and keep the device open.
  player.stopEffect(click);
  restFor(0.5 + rest);
  EXPECT_FALSE(player.isDeviceAwake());
  EXPECT_EQ(audioThreads(), 0);

  // What still sounds when the time is up keeps the device: a looping
  // effect, and music, until it is paused.
  const unsigned loop = player.playEffect(file("click.wav"), true);
  restFor(60);
  EXPECT_TRUE(player.isDeviceAwake());
  EXPECT_TRUE(player.isEffectPlaying(loop));
  player.stopAllEffects();
  player.playBackgroundMusic(file("music.wav"), true);
  // Ten rest times in a row, with an update after each, must not close the device under playing
  // music.
  for (int i = 0; i < 10; ++i) restFor(rest);
  EXPECT_TRUE(player.isDeviceAwake());
  player.pauseBackgroundMusic();
  restFor(rest);
  EXPECT_FALSE(player.isDeviceAwake());
  EXPECT_FALSE(player.isBackgroundMusicPlaying());
  // Resuming has to reopen the closed device as well as continue the music.
  player.resumeBackgroundMusic();
  EXPECT_TRUE(player.isDeviceAwake());
  EXPECT_TRUE(player.isBackgroundMusicPlaying());
}

TEST_F(SdlAudioPlayerTest, VolumesClampToTheUnitRange) {
  SdlAudioPlayer player;
  // Values beyond the range land on its nearer end: 1.7 becomes 1 and -0.2 becomes 0, while 0.5
  // passes through unchanged.
  const struct { float set, get; } cases[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    player.setBackgroundMusicVolume(c.set);
    EXPECT_FLOAT_EQ(player.getBackgroundMusicVolume(), c.get);
    player.setEffectsVolume(c.set);
    EXPECT_FLOAT_EQ(player.getEffectsVolume(), c.get);
  }
}

TEST_F(SdlAudioPlayerTest, EffectsGetIdsAndStopByIdOnly) {
  SdlAudioPlayer player;
  ASSERT_TRUE(player.hasDevice());
  player.preloadEffect(file("click.wav"));
  EXPECT_EQ(player.getLoadedEffectCount(), 1u);
  // Looped, so they are still sounding when checked.
  const unsigned a = player.playEffect(file("click.wav"), true);
  // The plays differ in their trailing arguments but come from the same file, so they get separate
  // ids while the loaded count stays at one.
  const unsigned b = player.playEffect(file("click.wav"), true, 1.5f, -1.0f, 0.5f);
  const unsigned c = player.playEffect(file("click.wav"), true, 0.5f, 1.0f, 1.0f);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(c, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_TRUE(player.isEffectPlaying(a));
  EXPECT_TRUE(player.isEffectPlaying(b));
  // b was started between a and c, so both an older and a newer neighbour must survive its stop.
  player.stopEffect(b);
  EXPECT_TRUE(player.isEffectPlaying(a));
  EXPECT_FALSE(player.isEffectPlaying(b));
  EXPECT_TRUE(player.isEffectPlaying(c));
  player.stopEffect(b);  // stopping twice is harmless
  player.stopAllEffects();
  EXPECT_FALSE(player.isEffectPlaying(a));
  EXPECT_FALSE(player.isEffectPlaying(c));
  EXPECT_EQ(player.getLoadedEffectCount(), 1u) << "play loads once";
}

TEST_F(SdlAudioPlayerTest, UnloadingAPlayingEffectStopsIt) {
  SdlAudioPlayer player;
  const unsigned plain = player.playEffect(file("click.wav"), true);
  // Same file with a different third argument: one unload by path has to stop this play as well as
  // the plain one.
  const unsigned pitched = player.playEffect(file("click.wav"), true, 2.0f);
  ASSERT_TRUE(player.isEffectPlaying(plain));
  ASSERT_TRUE(player.isEffectPlaying(pitched));
  player.unloadEffect(file("click.wav"));
  EXPECT_FALSE(player.isEffectPlaying(plain));
  EXPECT_FALSE(player.isEffectPlaying(pitched));
  EXPECT_EQ(player.getLoadedEffectCount(), 0u);
  // And it loads again on demand.
  EXPECT_NE(player.playEffect(file("click.wav")), 0u);
}

TEST_F(SdlAudioPlayerTest, MissingOrBrokenFilesLogOnceAndPlayNothing) {
  SdlAudioPlayer player;
  const struct { const char* name; } cases[] = {{"absent.wav"}, {"broken.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each file, so the count below starts from zero.
    harness::LogCapture log;
    // Id 0 stands for no effect started.
    EXPECT_EQ(player.playEffect(file(c.name)), 0u);
    player.playBackgroundMusic(file(c.name), true);
    EXPECT_FALSE(player.isBackgroundMusicPlaying());
    // One line from the effect and one from the music. ASSERT, because the next line reads the
    // first entry.
    ASSERT_EQ(faults(log).size(), 2u);
    EXPECT_NE(faults(log)[0].find(c.name), std::string::npos) << faults(log)[0];
  }
}

TEST_F(SdlAudioPlayerTest, NoSoundDeviceRunsSilentlyWithOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The capture has to exist before the player, since the line it waits for is written during
  // construction.
  harness::LogCapture log;
  SdlAudioPlayer player;
  EXPECT_FALSE(player.hasDevice());
  ASSERT_EQ(faults(log).size(), 1u);
  EXPECT_NE(faults(log)[0].find("silent"), std::string::npos) << faults(log)[0];
  // The game's view of the music stays consistent; nothing sounds.
  player.playBackgroundMusic(file("music.wav"), true);
  EXPECT_TRUE(player.isBackgroundMusicPlaying());
  player.pauseBackgroundMusic();
  EXPECT_FALSE(player.isBackgroundMusicPlaying());
  EXPECT_EQ(player.playEffect(file("click.wav")), 0u);
  player.setEffectsVolume(0.3f);
  EXPECT_FLOAT_EQ(player.getEffectsVolume(), 0.3f);
  // Still the one line from the start: playing and pausing without a device adds no further
  // faults.
  EXPECT_EQ(faults(log).size(), 1u);
}

TEST_F(SdlAudioPlayerTest, SoundsDecodeAtTheMixRateInTheirOwnChannels) {
  // A file that cannot be opened yields an empty vector, which then shows up as a failed decode
  // below.
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    std::string path;
    double seconds;  // as recorded
  } cases[] = {
      {file("click.wav"), 0.5},  // 22050 Hz: converted up
      {FREECELL_SOURCE_DIR "/assets/sound/Button.mp3", -1},
      {FREECELL_SOURCE_DIR "/assets/sound/Win.mp3", -1},
  };
  // A negative length means that the duration is not checked. For the click, 0.5 s recorded at
  // 22050 Hz must come out as about 22050 frames at 44100 Hz, give or take 441.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<uint8_t> bytes = bytesOf(c.path);
    std::string error;
    const std::optional<engine::Pcm> pcm = engine::decodeSound(bytes.data(), bytes.size(), 44100, error);
    ASSERT_TRUE(pcm.has_value()) << error;
    EXPECT_EQ(pcm->channels, 1) << "mono stays mono";
    if (c.seconds > 0) {
      EXPECT_NEAR(static_cast<double>(pcm->frames()) / 44100.0, c.seconds, 0.01);
    }
    // The generated tone swings to 8000, so the threshold of 1000 leaves plenty of room for what
    // resampling does to it.
    int16_t peak = 0;
    for (int16_t s : pcm->samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_GT(peak, 1000) << "not silence";
  }
  std::string error;
  const std::string text = "not a sound";
  EXPECT_FALSE(engine::decodeSound(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 44100, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SdlAudioPlayerTest, MusicFilesReadAsStereoToTheirEndAndFromTheStartAgain) {
  for (const std::string& path : {file("music.wav"), std::string(FREECELL_SOURCE_DIR "/assets/sound/Win.mp3")}) {
    SCOPED_TRACE(path);
    std::string error;
    std::unique_ptr<engine::MusicSource> music = engine::openMusicFile(path, 44100, error);
    ASSERT_NE(music, nullptr) << error;
    // Room for 2048 frames of two interleaved floats; read() counts in frames, not in floats.
    std::vector<float> block(2048 * 2);
    // Reads until read() returns 0, which marks the end, and returns the total in frames. Only the
    // first block is copied out, enough to compare the beginning of two passes without holding
    // whole files.
    auto readAll = [&](std::vector<float>* first) {
      size_t total = 0;
      for (size_t n; (n = music->read(block.data(), 2048)) > 0;) {
        if (total == 0 && first != nullptr) first->assign(block.begin(), block.begin() + static_cast<ptrdiff_t>(n * 2));
        total += n;
      }
      return total;
    };
    std::vector<float> first, again;
    const size_t frames = readAll(&first);
    EXPECT_GT(frames, 44100u / 2);
    bool sides = true;
    // Left samples sit at even positions and right ones at odd positions, and a mono source must
    // give equal pairs.
    for (size_t f = 0; f < first.size() / 2; ++f) sides = sides && first[f * 2] == first[f * 2 + 1];
    EXPECT_TRUE(sides) << "a mono file in both ears";
    // The source stands at its end here, so this also shows that a finished file can be started
    // over.
    ASSERT_TRUE(music->rewind());
    EXPECT_EQ(readAll(&again), frames);
    // The same sound again; the decoder's float synthesis may round a last
    // bit differently after seeking.
    ASSERT_EQ(again.size(), first.size());
    float worst = 0;
    for (size_t i = 0; i < first.size(); ++i) worst = std::max(worst, std::abs(again[i] - first[i]));
    EXPECT_LT(worst, 1e-6f);
  }
  std::string error;
  EXPECT_EQ(engine::openMusicFile(file("broken.wav"), 44100, error), nullptr);
  EXPECT_EQ(engine::openMusicFile(file("absent.wav"), 44100, error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace

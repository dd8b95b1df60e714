// The audio module as the GTK host loads it, on SDL's disk driver: Music On and Off over and
// over with the game's tune and soundfont (and the whole TimGM6mb it is made from, the system's
// fall-back), the heap measured between the rounds.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/gtk/audio.h"

namespace {

// The game's own, as the build makes it, and the whole soundfont it is made from.
constexpr const char* GameSoundfont = SNAKE_GAME_SOUNDFONT_FILE;
constexpr const char* WholeSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool Readable(const char* path) { return access(path, R_OK) == 0; }

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long long FileSize(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 ? facts.st_size : -1;
}

// Bytes the allocator has handed out and not had back, in every arena.
long long HeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }

// The same and the blocks too large for an arena, each mapped on its own (a soundfont's samples).
long long HeapHeld() {
  const struct mallinfo2 facts = mallinfo2();
  return static_cast<long long>(facts.uordblks + facts.hblkhd);
}

class AudioModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Readable(GameSoundfont) || !Readable(WholeSoundfont)) return;
    // The disk driver writes what the device plays to a file of this process's own, a buffer
    // of 23 ms every 5 ms: the test waits for the file to grow, never for a time.
    output = testing::TempDir() + "snake-audio-test-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    library = dlopen(SNAKE_AUDIO_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry =
        reinterpret_cast<const gtkhost::AudioModule* (*)()>(dlsym(library, SNAKE_AUDIO_ENTRY));
    ASSERT_NE(entry, nullptr);
    audio = entry();
    char driver[64] = "";
    ASSERT_TRUE(audio->open(driver, sizeof driver));
    ASSERT_STREQ(driver, "disk");
    tune = ReadAll(std::string(SNAKE_SOURCE_DIR) + "/sound/music.mid");
    ASSERT_FALSE(tune.empty());
  }

  static void TearDownTestSuite() {
    if (audio != nullptr) audio->close();
    std::remove(output.c_str());
  }

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap is AddressSanitizer's, which mallinfo2 does not see";
#endif
    if (!Readable(WholeSoundfont)) {
      // With CI=true, where setup.sh has installed it, a missing soundfont fails.
      const char* ci = getenv("CI");
      if (ci != nullptr && std::string_view(ci) == "true") FAIL() << WholeSoundfont << " is missing";
      GTEST_SKIP() << WholeSoundfont << " is not installed";
    }
    ASSERT_TRUE(Readable(GameSoundfont)) << "the build made no " << GameSoundfont;
  }

  // Waits until the device has written `seconds` more of sound (16-bit stereo, 44.1 kHz).
  static void Render(double seconds) {
    const long long until = FileSize(output) + static_cast<long long>(seconds * 44100) * 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FileSize(output) < until) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device stopped writing";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a poll, not an expectation
    }
  }

  // Music On, some of the tune played, Music Off, as the host does it (the heap trimmed).
  // `playing` is the heap in use while the tune played.
  static void PlayARound(long long& playing, const char* soundfont) {
    void* music = audio->loadMusic(tune.data(), tune.size(), soundfont);
    ASSERT_NE(music, nullptr);
    audio->playMusic(music);
    Render(0.2);
    playing = HeapInUse();
    audio->freeMusic(music);
    malloc_trim(0);
  }

  // Rounds until one fails.
  static void PlayRounds(int rounds, const char* soundfont) {
    long long playing = 0;
    for (int i = 0; i < rounds && !HasFatalFailure(); ++i) PlayARound(playing, soundfont);
  }

  // The first Music On, run on its own as ctest runs each case: it makes the synthesizer too.
  // The heap held while the tune plays.
  static long long FirstMusicOn(const char* soundfont) {
    const long long before = HeapHeld();
    void* music = audio->loadMusic(tune.data(), tune.size(), soundfont);
    EXPECT_NE(music, nullptr);
    if (music == nullptr) return 0;
    audio->playMusic(music);
    Render(0.2);
    const long long playing = HeapHeld() - before;
    audio->freeMusic(music);
    malloc_trim(0);
    return playing;
  }

  // Music On and Off once, after a first round: the heap while it plays and after, from before.
  static void SecondRound(const char* soundfont, long long& playing, long long& after) {
    PlayRounds(1, soundfont);
    const long long before = HeapInUse();
    PlayARound(playing, soundfont);
    playing -= before;
    after = HeapInUse() - before;
  }

  static inline void* library = nullptr;
  static inline const gtkhost::AudioModule* audio = nullptr;
  static inline std::string output;
  static inline std::vector<char> tune;
};

TEST_F(AudioModuleTest, MusicOnAndOffAgainAndAgainLeaksNothing) {
  // The first rounds load FluidSynth and make what it keeps for the run.
  PlayRounds(3, GameSoundfont);
  // Two runs of rounds: a leak grows the heap in each, while something made once in a run
  // (seen on a loaded machine: 10 KB, once) grows it in one only.
  constexpr int Rounds = 40;
  long long growth[2] = {};
  for (long long& grown : growth) {
    const long long before = HeapInUse();
    PlayRounds(Rounds, GameSoundfont);
    ASSERT_FALSE(HasFatalFailure());
    grown = HeapInUse() - before;
  }
  // A leak of a kilobyte a round would show as 40 in each; what moves without a leak is a few
  // hundred bytes of the allocator's own.
  EXPECT_LT(std::min(growth[0], growth[1]), 8 * 1024)
      << "after two runs of " << Rounds << " rounds: " << growth[0] << " and " << growth[1];
}

TEST_F(AudioModuleTest, TheSoundfontGoesWhenTheMusicIsSwitchedOff) {
  // The whole TimGM6mb, as the system's fall-back or a player's SDL_SOUNDFONTS gives it.
  long long playing = 0, after = 0;
  SecondRound(WholeSoundfont, playing, after);
  ASSERT_FALSE(HasFatalFailure());
  // TimGM6mb's samples alone are more than 5 MB.
  EXPECT_GT(playing, 5 << 20);
  EXPECT_LT(after, 256 << 10);
}

TEST_F(AudioModuleTest, TheGamesSoundfontGoesWhenTheMusicIsSwitchedOff) {
  long long playing = 0, after = 0;
  SecondRound(GameSoundfont, playing, after);
  ASSERT_FALSE(HasFatalFailure());
  // Its samples alone are 0.6 MB.
  EXPECT_GT(playing, 600 << 10);
  EXPECT_LT(after, 256 << 10);
}

TEST_F(AudioModuleTest, TheMusicPlaysInLittleMemory) {
  const long long playing = FirstMusicOn(GameSoundfont);
  ASSERT_FALSE(HasFailure());
  // The game's soundfont (0.6 MB of samples) and what FluidSynth makes of its five presets are
  // held while the tune plays, and the synthesizer with its 64 voices: 3.0 MiB in all (12.5 with
  // the whole TimGM6mb).
  EXPECT_LT(playing, 7 << 19) << "the music holds " << playing << " bytes";
}

TEST_F(AudioModuleTest, TheWholeSoundfontPlaysInLittleMemory) {
  const long long playing = FirstMusicOn(WholeSoundfont);
  ASSERT_FALSE(HasFailure());
  // TimGM6mb's samples (5.5 MiB) and what FluidSynth makes of its presets are held while the
  // tune plays, and the synthesizer: 12.5 MiB in all with 64 voices, 14.4 with FluidSynth's 256.
  EXPECT_LT(playing, 13 << 20) << "the music holds " << playing << " bytes";
}

}  // namespace

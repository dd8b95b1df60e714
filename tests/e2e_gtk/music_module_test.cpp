// The music module's tune against FluidSynth's own rendering of it at FluidSynth's defaults (the
// game's gain and rate only) with the whole TimGM6mb: whatever the module sets to hold less
// memory, and with the game's soundfont cut down from TimGM6mb, the tune must stay the same,
// sample for sample.
#include <dlfcn.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gtk/audio.h"

namespace {

constexpr const char* WholeSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* GameSoundfont = SNAKE_GAME_SOUNDFONT_FILE;  // as the build makes it
constexpr int Rate = 44100;
constexpr int Frames = 1024;  // what the audio device asks for at a time

std::vector<char> Tune() {
  std::ifstream in(std::string(SNAKE_SOURCE_DIR) + "/sound/music.mid", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The whole tune and its dying away, as the audio device takes it from the module.
std::vector<std::int16_t> ThroughTheModule(const std::vector<char>& tune, const char* soundfont) {
  std::vector<std::int16_t> sound;
  void* library = dlopen(SNAKE_MUSIC_MODULE, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  if (library == nullptr) return sound;
  auto entry =
      reinterpret_cast<const gtkhost::MusicModule* (*)()>(dlsym(library, SNAKE_MUSIC_ENTRY));
  const gtkhost::MusicModule* music = entry != nullptr ? entry() : nullptr;
  EXPECT_NE(music, nullptr);
  if (music == nullptr || !music->open(tune.data(), tune.size(), soundfont, Rate)) {
    ADD_FAILURE() << "the module did not open the tune";
    return sound;
  }
  music->play();
  std::int16_t block[2 * Frames];
  while (music->render(block, Frames)) sound.insert(sound.end(), block, block + 2 * Frames);
  music->close();
  return sound;
}

// The same length of the tune from a synthesizer of FluidSynth's defaults, with the whole
// soundfont.
std::vector<std::int16_t> AtTheDefaults(const std::vector<char>& tune, std::size_t length) {
  std::vector<std::int16_t> sound;
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", Rate);
  fluid_settings_setnum(settings, "synth.gain", SNAKE_MUSIC_GAIN);
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_player_t* player = nullptr;
  if (synth != nullptr && fluid_synth_sfload(synth, WholeSoundfont, 1) != FLUID_FAILED) {
    player = new_fluid_player(synth);
  }
  if (player != nullptr && fluid_player_add_mem(player, tune.data(), tune.size()) == FLUID_OK) {
    fluid_player_set_loop(player, 1);
    fluid_player_play(player);
    std::int16_t block[2 * Frames];
    while (sound.size() < length) {
      fluid_synth_write_s16(synth, Frames, block, 0, 2, block, 1, 2);
      sound.insert(sound.end(), block, block + 2 * Frames);
    }
  }
  EXPECT_EQ(sound.size(), length) << "FluidSynth did not play the tune";
  if (player != nullptr) delete_fluid_player(player);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return sound;
}

// The module's render of the whole tune with `soundfont` against FluidSynth's at its defaults
// with the whole TimGM6mb.
void ExpectTheSameTune(const char* soundfont) {
  const std::vector<char> tune = Tune();
  ASSERT_FALSE(tune.empty());
  const std::vector<std::int16_t> heard = ThroughTheModule(tune, soundfont);
  ASSERT_FALSE(testing::Test::HasFailure());
  // The tune lasts 91 s, then two seconds of its dying away.
  ASSERT_GT(heard.size(), std::size_t{2} * Rate * 90);
  const std::vector<std::int16_t> expected = AtTheDefaults(tune, heard.size());
  ASSERT_EQ(expected.size(), heard.size());
  std::size_t differing = 0;
  std::size_t first = heard.size();
  int most = 0;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const int difference = std::abs(heard[i] - expected[i]);
    if (difference == 0) continue;
    differing += 1;
    first = std::min(first, i);
    most = std::max(most, difference);
  }
  EXPECT_EQ(differing, 0u) << differing << " samples differ, the first at "
                           << static_cast<double>(first / 2) / Rate << " s, by up to " << most;
}

TEST(MusicModuleTest, PlaysTheTuneAsFluidSynthsDefaultsDo) {
  if (access(WholeSoundfont, R_OK) != 0) GTEST_SKIP() << WholeSoundfont << " is not installed";
  ExpectTheSameTune(WholeSoundfont);
}

// The game's soundfont holds TimGM6mb's presets the tune plays, their instruments and samples
// unchanged: FluidSynth plays the tune from it as from the whole.
TEST(MusicModuleTest, PlaysTheTuneWithTheGamesSoundfontAsWithTheWholeOne) {
  if (access(WholeSoundfont, R_OK) != 0) GTEST_SKIP() << WholeSoundfont << " is not installed";
  ASSERT_EQ(access(GameSoundfont, R_OK), 0) << "the build made no " << GameSoundfont;
  ExpectTheSameTune(GameSoundfont);
}

}  // namespace

// snake-music.so: the game's MIDI tune through FluidSynth, rendered into the audio module's mix.
// Loaded by the audio module when the music is first switched on; a game with sounds and no
// music never loads FluidSynth and its libraries (JACK, libinstpatch, readline, OpenMP...).
#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/gtk/audio.h"

namespace {

// The synthesizer is made with the first tune and kept for the run (see MusicModule::close);
// the soundfonts and the player go with each tune.
fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;
fluid_player_t* player = nullptr;
constexpr int MaxFonts = 16;
int fonts[MaxFonts];
int fontCount = 0;
int quietFrames = 0;  // rendered since the tune ended and its last voice died away

// The level the tune has always been played at (SNAKE_MUSIC_GAIN in CMakeLists.txt, where the
// web page's music is rendered at it too). The tune is written with headroom for that gain, so
// a wave over it does not clip.
constexpr double Gain = SNAKE_MUSIC_GAIN;
// What is rendered after the last voice has ended: the reverberation dies away.
constexpr int TailSeconds = 2;
// FluidSynth makes every voice up front, about 11 KB each, 256 by default. The tune sounds at
// most 27 at once with TimGM6mb and 41 with FluidR3_GM, so with 64 no note is ever cut and the
// tune is the same, sample for sample, in 2 MiB less.
constexpr int Polyphony = 64;
int rate = 44100;

void Close() {
  if (player != nullptr) {
    fluid_player_stop(player);
    delete_fluid_player(player);
    player = nullptr;
  }
  if (synth == nullptr) return;
  // Every voice off first: a voice still sounding holds its soundfont's samples, and the
  // soundfont would stay in memory for the rest of the run. FluidSynth ends a voice as it
  // renders, so a block or two is rendered here, where nobody hears it (the device no longer
  // asks for the music).
  fluid_synth_all_sounds_off(synth, -1);
  std::int16_t unheard[2 * 1024];
  for (int i = 0; i < 16 && fluid_synth_get_active_voice_count(synth) > 0; ++i) {
    fluid_synth_write_s16(synth, 1024, unheard, 0, 2, unheard, 1, 2);
  }
  for (int i = 0; i < fontCount; ++i) fluid_synth_sfunload(synth, fonts[i], 1);
  fontCount = 0;
}

bool MakeSynth(int sampleRate) {
  if (synth != nullptr) return true;
  // FluidSynth reports a missing soundfont or a bad tune on standard error; the game stays
  // silent and says nothing.
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, nullptr, nullptr);
  }
  settings = new_fluid_settings();
  if (settings == nullptr) return false;
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(settings, "synth.gain", Gain);
  fluid_settings_setint(settings, "synth.polyphony", Polyphony);
  // Not synth.dynamic-sample-loading, which loads only the samples of the presets in use (5 MiB
  // less with TimGM6mb): FluidSynth 2.3 then plays each sample 46 frames past its end, through
  // the silence the format puts after every sample, and TimGM6mb leaves 32. The tune's closed
  // hi-hat would end on the snare's first 14 frames, a click at about -29 dBFS on every beat
  // (mended upstream in 2025).
  synth = new_fluid_synth(settings);
  rate = sampleRate;
  return synth != nullptr;
}

// Whether the file is a SoundFont 2 file: a regular file that starts "RIFF", its length,
// "sfbk", and is exactly as long as that says, as FluidSynth's own loader wants it. FluidSynth
// hands a file its loader refuses to libinstpatch, which reports on standard error what it
// makes of it (of a file cut short or with bytes after its end, a critical warning); and a
// named pipe would hold the game up.
bool IsSoundfont(const char* path) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  struct stat facts;
  unsigned char head[12];
  bool is = fstat(file, &facts) == 0 && S_ISREG(facts.st_mode) &&
            read(file, head, sizeof head) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
            std::memcmp(head + 8, "sfbk", 4) == 0;
  if (is) {
    const std::uint32_t length =
        head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uint32_t>(head[7]) << 24;
    is = static_cast<unsigned long long>(facts.st_size) == 8ull + length;
  }
  close(file);
  return is;
}

bool Open(const void* bytes, std::size_t size, const char* soundfonts, int sampleRate) {
  if (size < 14 || std::memcmp(bytes, "MThd", 4) != 0 || !MakeSynth(sampleRate)) return false;
  // Each soundfont of the list in its order, as SDL_mixer took SDL_SOUNDFONTS: a later one is
  // looked in first.
  char list[4096];
  std::strncpy(list, soundfonts, sizeof list - 1);
  list[sizeof list - 1] = '\0';
  char* rest = list;
  while (char* path = strsep(&rest, ":;")) {
    if (path[0] == '\0' || fontCount == MaxFonts || !IsSoundfont(path)) continue;
    const int id = fluid_synth_sfload(synth, path, 1);
    if (id != FLUID_FAILED) fonts[fontCount++] = id;
  }
  player = fontCount > 0 ? new_fluid_player(synth) : nullptr;
  if (player == nullptr || fluid_player_add_mem(player, bytes, size) != FLUID_OK) {
    Close();
    return false;
  }
  return true;
}

void Play() {
  quietFrames = 0;
  fluid_player_set_loop(player, 1);  // once
  fluid_player_play(player);
}

bool Render(std::int16_t* out, int frames) {
  fluid_synth_write_s16(synth, frames, out, 0, 2, out, 1, 2);
  const bool sounding = fluid_player_get_status(player) == FLUID_PLAYER_PLAYING ||
                        fluid_synth_get_active_voice_count(synth) > 0;
  quietFrames = sounding ? 0 : quietFrames + frames;
  return quietFrames < TailSeconds * rate;
}

constexpr gtkhost::MusicModule module = {Open, Play, Render, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const gtkhost::MusicModule* snake_music_module() {
  return &module;
}

// The audio module: SDL2_mixer and all it brings (FluidSynth, PulseAudio, ALSA, the codecs)
// live in snake-audio.so, which sound.cpp opens with dlopen when the game first makes a sound.
// The game's start and its halted window load none of it. Only this table crosses the module's
// edge, so no SDL type reaches the rest of the host.
#pragma once

#include <cstddef>

namespace gtkhost {

struct AudioModule {
  // Opens the audio device with one channel for waves; false when there is none (silent).
  // Writes the driver's name into `driver` for the reports.
  bool (*open)(char* driver, std::size_t size);
  void (*close)();
  // A wave decoded from the file's bytes (copied: the bytes may go once it returns), or null;
  // it stays until the process ends.
  void* (*loadWave)(const void* bytes, std::size_t size);
  void (*playWave)(void* wave);  // on the one channel: cuts off the one playing
  void (*haltWave)();
  // A piece of music from the file's bytes, which must stay until it is freed, or null; played
  // once from its start, freed (and halted) when closed.
  void* (*loadMusic)(const void* bytes, std::size_t size);
  void (*playMusic)(void* music);
  void (*freeMusic)(void* music);
};

}  // namespace gtkhost

// The module's one exported symbol.
#define SNAKE_AUDIO_ENTRY "snake_audio_module"
extern "C" const gtkhost::AudioModule* snake_audio_module();

// The audio modules. sound.cpp opens snake-audio.so with dlopen when the game first makes a
// sound: SDL2's audio for the device, the waves and the mix, nothing else. That module opens
// snake-music.so, FluidSynth and all it brings, when the music is first switched on. The game's
// start, its halted window and a game with sounds load none of FluidSynth. Only these tables of
// plain functions cross a module's edge, so no SDL or FluidSynth type reaches the rest of the
// host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gtkhost {

struct AudioModule {
  // Opens the audio device, 16-bit stereo at 44.1 kHz, mixing one wave over the music; false
  // when there is none (silent). Writes the driver's name into `driver` for the reports.
  bool (*open)(char* driver, std::size_t size);
  void (*close)();
  // A wave decoded from the file's bytes (copied: the bytes may go once it returns), or null;
  // it stays until the process ends. Only a wave that ReadGameWave accepts is handed over.
  void* (*loadWave)(const void* bytes, std::size_t size);
  void (*playWave)(void* wave);  // cuts off the one playing
  void (*haltWave)();
  // A piece of music from a MIDI file's bytes (copied) with the soundfonts (paths separated by
  // ':' or ';', each loaded in turn; none when empty), or null; played once from its start,
  // freed (and halted) when closed, with the soundfonts it was played with.
  void* (*loadMusic)(const void* bytes, std::size_t size, const char* soundfonts);
  void (*playMusic)(void* music);
  void (*freeMusic)(void* music);
};

// What the audio module asks of the music module. All but `render` are called while the
// device does not render the music; `render` runs on the device's thread.
struct MusicModule {
  // The tune from a MIDI file's bytes (copied), with the soundfonts (paths separated by ':' or
  // ';', each loaded in turn) in a synthesizer at `rate`; false when the bytes are not a MIDI
  // file or no soundfont loads.
  bool (*open)(const void* bytes, std::size_t size, const char* soundfonts, int rate);
  void (*play)();  // once, from its start
  // Writes `frames` frames of interleaved 16-bit stereo; false once the tune has ended and died
  // away, when nothing more needs rendering.
  bool (*render)(std::int16_t* out, int frames);
  // Lets the tune and the soundfonts go. The synthesizer stays for the next tune: FluidSynth
  // starts libinstpatch afresh for each new synthesizer, and each start leaks a few kilobytes.
  void (*close)();
};

}  // namespace gtkhost

// Each module's one exported symbol.
#define SNAKE_AUDIO_ENTRY "snake_audio_module"
extern "C" const gtkhost::AudioModule* snake_audio_module();
#define SNAKE_MUSIC_ENTRY "snake_music_module"
extern "C" const gtkhost::MusicModule* snake_music_module();

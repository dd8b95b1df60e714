// Waves and MIDI music through SDL2_mixer, audio only. Without an audio device, a soundfont or
// the file, the game simply stays silent.
#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstring>

#include "platform/gtk/host.h"
#include "platform/gtk/host_logic.h"
#include "platform/posix/game_path.h"

namespace gtkhost {

namespace {

bool audioOpen = false;

// Waves are decoded once and kept, by the game's file name; one channel plays them, so a new
// one cuts off the one playing.
constexpr std::size_t MaxWaves = 8;
struct Wave {
  char name[64];
  Mix_Chunk* chunk;
} waves[MaxWaves];
std::size_t waveCount = 0;

// The music: one open piece at a time, known to the game by its device identifier.
Mix_Music* music = nullptr;
std::uint32_t musicDevice = 0;
std::uint32_t lastDevice = 0;

Mix_Chunk* FindWave(const char* gameName) {
  for (std::size_t i = 0; i < waveCount; ++i) {
    if (std::strcmp(waves[i].name, gameName) == 0) return waves[i].chunk;
  }
  char path[1024];
  if (waveCount == MaxWaves || std::strlen(gameName) >= sizeof waves[0].name ||
      !posixhost::GamePath(gameName, path, sizeof path)) {
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path);
  if (chunk == nullptr) return nullptr;  // tried again next time: the file may appear
  std::strcpy(waves[waveCount].name, gameName);
  waves[waveCount].chunk = chunk;
  waveCount += 1;
  return chunk;
}

}  // namespace

void StartAudio() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return;
  Mix_Init(MIX_INIT_MID);
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_Quit();
    return;
  }
  Mix_AllocateChannels(1);
  // MIDI through FluidSynth with Debian's General MIDI soundfont, unless the player names one.
  constexpr const char* DebianSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";
  if (SDL_getenv("SDL_SOUNDFONTS") == nullptr && access(DebianSoundfont, R_OK) == 0) {
    Mix_SetSoundFonts(DebianSoundfont);
  }
  audioOpen = true;
  Report("audio %s", SDL_GetCurrentAudioDriver());
}

void StopAudio() {
  if (!audioOpen) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_Quit();
  audioOpen = false;
}

}  // namespace gtkhost

namespace platform {

void PlayWave(const char* gameName) {
  if (!gtkhost::audioOpen || gameName == nullptr) return;
  Mix_Chunk* chunk = gtkhost::FindWave(gameName);
  if (chunk == nullptr) {
    Mix_HaltChannel(0);  // a missing file still cuts off the sound playing
    return;
  }
  Mix_PlayChannel(0, chunk, 0);
}

void StopWave() {
  if (gtkhost::audioOpen) Mix_HaltChannel(0);
}

std::uint32_t OpenMidi(const char* gameName) {
  char path[1024];
  if (!gtkhost::audioOpen || gameName == nullptr ||
      !posixhost::GamePath(gameName, path, sizeof path)) {
    return 0;
  }
  CloseMidi(gtkhost::musicDevice);
  gtkhost::music = Mix_LoadMUS(path);
  if (gtkhost::music == nullptr) return 0;
  gtkhost::lastDevice += 1;
  if (gtkhost::lastDevice == 0) gtkhost::lastDevice = 1;
  gtkhost::musicDevice = gtkhost::lastDevice;
  gtkhost::Report("midi-open %u", gtkhost::musicDevice);
  return gtkhost::musicDevice;
}

void PlayMidi(std::uint32_t device) {
  if (device == 0 || device != gtkhost::musicDevice || gtkhost::music == nullptr) return;
  Mix_PlayMusic(gtkhost::music, 1);  // once: nothing starts it again when it ends
}

void CloseMidi(std::uint32_t device) {
  if (device == 0 || device != gtkhost::musicDevice) return;
  Mix_HaltMusic();
  Mix_FreeMusic(gtkhost::music);
  gtkhost::music = nullptr;
  gtkhost::musicDevice = 0;
}

}  // namespace platform

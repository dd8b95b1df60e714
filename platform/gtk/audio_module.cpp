// snake-audio.so: waves on one mixer channel and the MIDI music through SDL2_mixer, audio only.
#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>
#if SNAKE_QUIET_ALSA
#include <alsa/error.h>
#endif

#include "platform/gtk/audio.h"

namespace {

// ALSA writes every failed lookup of a sound card to standard error; without a card SDL's
// probe would leave eight such lines in the player's terminal for a game that is meant to run
// silent and say nothing. Its error handler is set to one that says nothing (SDL opens the same
// loaded copy of the library).
#if SNAKE_QUIET_ALSA
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}
void QuietAlsa() { snd_lib_error_set_handler(QuietAlsaHandler); }
#else
void QuietAlsa() {}
#endif

bool Open(char* driver, std::size_t size) {
  QuietAlsa();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_MID);
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Mix_Quit();
    SDL_Quit();
    return false;
  }
  Mix_AllocateChannels(1);
  // MIDI through FluidSynth with a General MIDI soundfont, unless the player names one: the
  // first of SNAKE_SOUNDFONTS (CMakeLists.txt) that is there, TimGM6mb before the system's
  // default, as FluidSynth holds the whole soundfont in memory while the music plays.
  constexpr const char* Soundfonts[] = {SNAKE_SOUNDFONTS};
  for (const char* soundfont : Soundfonts) {
    if (SDL_getenv("SDL_SOUNDFONTS") != nullptr) break;
    if (access(soundfont, R_OK) == 0) {
      Mix_SetSoundFonts(soundfont);
      break;
    }
  }
  // Copied by hand: the one C string function the module would call could not be fortified.
  const char* name = SDL_GetCurrentAudioDriver();
  std::size_t length = 0;
  for (; name != nullptr && name[length] != '\0' && length + 1 < size; ++length) {
    driver[length] = name[length];
  }
  driver[length] = '\0';
  return true;
}

void Close() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_Quit();
}

void* LoadWave(const void* bytes, std::size_t size) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  return source != nullptr ? Mix_LoadWAV_RW(source, 1) : nullptr;
}
void PlayWave(void* wave) { Mix_PlayChannel(0, static_cast<Mix_Chunk*>(wave), 0); }
void HaltWave() { Mix_HaltChannel(0); }
void* LoadMusic(const void* bytes, std::size_t size) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  return source != nullptr ? Mix_LoadMUS_RW(source, 1) : nullptr;
}
void PlayMusic(void* music) { Mix_PlayMusic(static_cast<Mix_Music*>(music), 1); }
void FreeMusic(void* music) {
  Mix_HaltMusic();
  Mix_FreeMusic(static_cast<Mix_Music*>(music));
}

constexpr gtkhost::AudioModule module = {Open,     Close,     LoadWave,  PlayWave,
                                         HaltWave, LoadMusic, PlayMusic, FreeMusic};

}  // namespace

extern "C" __attribute__((visibility("default"))) const gtkhost::AudioModule* snake_audio_module() {
  return &module;
}

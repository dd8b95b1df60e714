// snake-audio.so: the audio device, the waves and the mix through SDL2's own audio, no mixer
// library and none of its decoders. The music comes from snake-music.so, opened when the
// music is first switched on, and is mixed here under the wave playing.
#include <SDL.h>
#include <dlfcn.h>
#if SNAKE_QUIET_ALSA
#include <alsa/error.h>
#endif

#include <cstring>

#include "platform/gtk/audio.h"

namespace {

// Mended: without a sound card the game printed ALSA's errors; it is silent and says nothing.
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

// The device's format: what the waves are converted to once, when they are loaded.
constexpr int Rate = 44100;
constexpr int FrameBytes = 4;  // 16-bit stereo
SDL_AudioDeviceID device = 0;

struct Wave {
  Uint8* samples;
  Uint32 length;
};

// What the device's thread mixes; changed only with the device locked.
const Wave* playing = nullptr;
Uint32 playedBytes = 0;
bool musicSounding = false;

// The music module, opened once: FluidSynth cannot be unloaded and loaded again in one process
// (libinstpatch, which it brings, registers GObject types that outlive it).
const gtkhost::MusicModule* music = nullptr;
bool musicTried = false;
bool musicOpen = false;

void Mix(void*, Uint8* stream, int length) {
  if (musicSounding) {
    musicSounding = music->render(reinterpret_cast<Sint16*>(stream), length / FrameBytes);
  } else {
    std::memset(stream, 0, static_cast<std::size_t>(length));
  }
  if (playing == nullptr) return;
  const Uint32 count = SDL_min(static_cast<Uint32>(length), playing->length - playedBytes);
  SDL_MixAudioFormat(stream, playing->samples + playedBytes, AUDIO_S16SYS, count,
                     SDL_MIX_MAXVOLUME);
  playedBytes += count;
  if (playedBytes == playing->length) playing = nullptr;
}

bool Open(char* driver, std::size_t size) {
  QuietAlsa();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = Rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = Mix;
  SDL_AudioSpec obtained;
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    // Only the audio: the pad module's controllers run on the same SDL.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  const char* name = SDL_GetCurrentAudioDriver();
  std::strncpy(driver, name != nullptr ? name : "", size - 1);
  driver[size - 1] = '\0';
  return true;
}

void FreeMusic(void*);

void Close() {
  FreeMusic(nullptr);
  SDL_CloseAudioDevice(device);
  device = 0;
  playing = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* LoadWave(const void* bytes, std::size_t size) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  SDL_AudioSpec format;
  Uint8* decoded = nullptr;
  Uint32 length = 0;
  if (source == nullptr || SDL_LoadWAV_RW(source, 1, &format, &decoded, &length) == nullptr) {
    return nullptr;
  }
  Wave* wave = nullptr;
  SDL_AudioCVT convert;
  if (SDL_BuildAudioCVT(&convert, format.format, format.channels, format.freq, AUDIO_S16SYS, 2, Rate) >=
      0) {
    convert.len = static_cast<int>(length);
    convert.buf = static_cast<Uint8*>(SDL_malloc(length * static_cast<Uint32>(convert.len_mult)));
    if (convert.buf != nullptr) {
      std::memcpy(convert.buf, decoded, length);
      wave = static_cast<Wave*>(SDL_malloc(sizeof(Wave)));
    }
    if (wave != nullptr && SDL_ConvertAudio(&convert) == 0 && convert.len_cvt >= FrameBytes) {
      // The conversion's room is several times the result: only the result is kept.
      void* kept = SDL_realloc(convert.buf, static_cast<std::size_t>(convert.len_cvt));
      wave->samples = static_cast<Uint8*>(kept != nullptr ? kept : convert.buf);
      wave->length = static_cast<Uint32>(convert.len_cvt) / FrameBytes * FrameBytes;
    } else {
      SDL_free(convert.buf);
      SDL_free(wave);
      wave = nullptr;
    }
  }
  SDL_FreeWAV(decoded);
  return wave;
}

void PlayWave(void* wave) {
  SDL_LockAudioDevice(device);
  playing = static_cast<const Wave*>(wave);
  playedBytes = 0;
  SDL_UnlockAudioDevice(device);
}

void HaltWave() {
  SDL_LockAudioDevice(device);
  playing = nullptr;
  SDL_UnlockAudioDevice(device);
}

// The music module lies beside this one.
bool MusicReady() {
  if (musicTried) return music != nullptr;
  musicTried = true;
  Dl_info self;
  if (dladdr(&device, &self) == 0 || self.dli_fname == nullptr) return false;
  constexpr const char ModuleName[] = "snake-music.so";
  char path[4096];
  const char* slash = std::strrchr(self.dli_fname, '/');
  const std::size_t folder =
      slash != nullptr ? static_cast<std::size_t>(slash - self.dli_fname) + 1 : 0;
  if (folder + sizeof ModuleName > sizeof path) return false;
  std::memcpy(path, self.dli_fname, folder);
  std::memcpy(path + folder, ModuleName, sizeof ModuleName);
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  using Entry = const gtkhost::MusicModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(library, SNAKE_MUSIC_ENTRY));
  music = entry != nullptr ? entry() : nullptr;
  if (music == nullptr) dlclose(library);
  return music != nullptr;
}

// Only one piece of music is open at a time; its handle is this flag's address. Without a
// soundfont FluidSynth is not loaded at all.
void* LoadMusic(const void* bytes, std::size_t size, const char* soundfonts) {
  if (musicOpen || soundfonts == nullptr || soundfonts[0] == '\0' || !MusicReady()) return nullptr;
  if (!music->open(bytes, size, soundfonts, Rate)) return nullptr;
  musicOpen = true;
  return &musicOpen;
}

void PlayMusic(void*) {
  SDL_LockAudioDevice(device);
  music->play();
  musicSounding = true;
  SDL_UnlockAudioDevice(device);
}

void FreeMusic(void*) {
  if (!musicOpen) return;
  SDL_LockAudioDevice(device);
  musicSounding = false;
  SDL_UnlockAudioDevice(device);
  music->close();
  musicOpen = false;
}

constexpr gtkhost::AudioModule module = {Open,     Close,     LoadWave,  PlayWave,
                                         HaltWave, LoadMusic, PlayMusic, FreeMusic};

}  // namespace

extern "C" __attribute__((visibility("default"))) const gtkhost::AudioModule* snake_audio_module() {
  return &module;
}

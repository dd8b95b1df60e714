// Waves and MIDI music. The audio module (audio.h) is opened when the game first asks for a
// sound, so nothing of the audio libraries is loaded on the way to the first frame. Without the
// module, an audio device, a soundfont or the file, or with a file that is not a sound of the
// game's kind, the game simply stays silent.
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gtk/audio.h"
#include "platform/gtk/host.h"
#include "platform/gtk/wave_format.h"
#include "platform/posix/folders.h"

namespace gtkhost {

namespace {

const AudioModule* audio = nullptr;  // set once the module is loaded and the device open
bool audioTried = false;

// Waves are decoded once and kept, by the game's file name; one channel plays them, so a new
// one cuts off the one playing.
constexpr std::size_t MaxWaves = 8;
struct Wave {
  char name[64];
  void* chunk;
} waves[MaxWaves];
std::size_t waveCount = 0;

// The music: one open piece at a time, known to the game by its device identifier.
void* music = nullptr;
std::uint32_t musicDevice = 0;
std::uint32_t lastDevice = 0;

// Mended: a folder, pipe, device or oversized file in a sound's place crashed, froze or filled
// the memory; it is now a missing sound.
// A sound file's bytes, read once through the game's own checked open: only a regular file is
// read (a named pipe, a device or a folder in its place is refused at once), and none larger
// than the game's own sounds could sensibly be: a wave of the game's kind fits in a mebibyte,
// a MIDI tune in four. Anything else is treated as a missing file: silent, the game's timing
// unchanged. A buffer's pages are only resident once a file that long has been read.
constexpr std::size_t MaxWaveBytes = std::size_t{1} << 20;
constexpr std::size_t MaxMusicBytes = std::size_t{4} << 20;
static_assert(MaxWaveBytes >= 64 + std::size_t{MaxWaveSeconds} * MaxWaveRate * 4,
              "the longest wave of the game's kind fits");
std::uint8_t waveBytes[MaxWaveBytes + 1];    // for decoding; the decoded wave is a copy
std::uint8_t musicBytes[MaxMusicBytes + 1];  // for the music module, which copies them

std::size_t ReadSound(const char* gameName, std::uint8_t* bytes, std::size_t limit) {
  const platform::Handle file =
      platform::OpenFile(platform::FilePlace::Game, gameName, platform::FileAccess::ReadExisting);
  if (file == 0) return 0;
  // One byte more than allowed: a file that fills it is too large.
  const std::size_t size = platform::ReadFile(file, bytes, static_cast<std::uint32_t>(limit + 1));
  platform::CloseFile(file);
  return size <= limit ? size : 0;
}

bool AudioReady() {
  if (audioTried) return audio != nullptr;
  audioTried = true;
  char path[4096];
  if (!ModulePath("snake-audio.so", path, sizeof path)) return false;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  using Entry = const AudioModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(library, SNAKE_AUDIO_ENTRY));
  const AudioModule* module = entry != nullptr ? entry() : nullptr;
  char driver[64] = "";
  if (module == nullptr || !module->open(driver, sizeof driver)) {
    dlclose(library);
    return false;
  }
  audio = module;
  Report("audio %s", driver);
  return true;
}

void* FindWave(const char* gameName) {
  for (std::size_t i = 0; i < waveCount; ++i) {
    if (std::strcmp(waves[i].name, gameName) == 0) return waves[i].chunk;
  }
  if (waveCount == MaxWaves || std::strlen(gameName) >= sizeof waves[0].name) return nullptr;
  // Mended: only a wave of the game's kind reaches the decoder, which converts whatever the
  // header claims to the device's rate: at 8 Hz a second of sound would become a gigabyte.
  const std::size_t size = ReadSound(gameName, waveBytes, MaxWaveBytes);
  WaveFacts facts;
  void* chunk = ReadGameWave(waveBytes, size, facts) ? audio->loadWave(waveBytes, size) : nullptr;
  if (chunk == nullptr) return nullptr;  // tried again next time: the file may appear
  std::strcpy(waves[waveCount].name, gameName);
  waves[waveCount].chunk = chunk;
  waveCount += 1;
  return chunk;
}

// The soundfonts the tune may be played with, best first: the player's own when SDL_SOUNDFONTS
// names them (as SDL_mixer took it), and nothing else; else the game's own, found as its other
// files are (TimGM6mb cut down to the tune: FluidSynth holds all of a soundfont while it plays),
// then the first of the system's General MIDI soundfonts (SNAKE_SOUNDFONTS) that is there.
struct Soundfonts {
  const char* choice[2];
  int count = 0;
  char game[posixhost::PathRoom];
};

void FindSoundfonts(Soundfonts& found) {
  if (const char* named = std::getenv("SDL_SOUNDFONTS"); named != nullptr) {
    found.choice[found.count++] = named;
    return;
  }
  // Through the game's checked open: a regular file, and a missing one is named once.
  const platform::Handle file = platform::OpenFile(platform::FilePlace::Game, SNAKE_GAME_SOUNDFONT,
                                                   platform::FileAccess::ReadExisting);
  if (file != 0) {
    platform::CloseFile(file);
    std::snprintf(found.game, sizeof found.game, "%s",
                  platform::FilePath(platform::FilePlace::Game, SNAKE_GAME_SOUNDFONT));
    found.choice[found.count++] = found.game;
  }
  constexpr const char* System[] = {SNAKE_SOUNDFONTS};
  for (const char* soundfont : System) {
    if (access(soundfont, R_OK) == 0) {
      found.choice[found.count++] = soundfont;
      return;
    }
  }
}

// The allocator's free pages go back to the system, wherever they lie in its heaps.
void GiveBackFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

bool ModulePath(const char* name, char* path, std::size_t size) {
  const ssize_t length = readlink("/proc/self/exe", path, size - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  const std::size_t room = std::strlen(name) + 1;
  if (slash == nullptr || static_cast<std::size_t>(slash + 1 - path) + room > size) return false;
  std::memcpy(slash + 1, name, room);
  return true;
}

void StopAudio() {
  if (audio == nullptr) return;
  audio->close();
  audio = nullptr;
}

}  // namespace gtkhost

namespace platform {

void PlayWave(const char* gameName) {
  if (gameName == nullptr || !gtkhost::AudioReady()) return;
  void* chunk = gtkhost::FindWave(gameName);
  if (chunk == nullptr) {
    gtkhost::audio->haltWave();  // a missing file still cuts off the sound playing
    return;
  }
  gtkhost::audio->playWave(chunk);
}

// Before the first sound nothing plays: there is nothing to stop and nothing to load.
void StopWave() {
  if (gtkhost::audio != nullptr) gtkhost::audio->haltWave();
}

std::uint32_t OpenMidi(const char* gameName) {
  if (gameName == nullptr || !gtkhost::AudioReady()) return 0;
  CloseMidi(gtkhost::musicDevice);
  const std::size_t size =
      gtkhost::ReadSound(gameName, gtkhost::musicBytes, gtkhost::MaxMusicBytes);
  if (size == 0) return 0;
  gtkhost::Soundfonts soundfonts;
  gtkhost::FindSoundfonts(soundfonts);
  // A game's soundfont that FluidSynth cannot load leaves the system's.
  const char* soundfont = nullptr;
  for (int i = 0; i < soundfonts.count && gtkhost::music == nullptr; ++i) {
    soundfont = soundfonts.choice[i];
    gtkhost::music = gtkhost::audio->loadMusic(gtkhost::musicBytes, size, soundfont);
  }
  // FluidSynth has read the soundfont and freed what it parsed it with, in small blocks among
  // the ones it keeps: give those pages back to the system at once.
  gtkhost::GiveBackFreedMemory();
  if (gtkhost::music == nullptr) return 0;
  gtkhost::lastDevice += 1;
  if (gtkhost::lastDevice == 0) gtkhost::lastDevice = 1;
  gtkhost::musicDevice = gtkhost::lastDevice;
  gtkhost::Report("soundfont %s", soundfont);
  gtkhost::Report("midi-open %u", gtkhost::musicDevice);
  return gtkhost::musicDevice;
}

void PlayMidi(std::uint32_t device) {
  if (device == 0 || device != gtkhost::musicDevice || gtkhost::music == nullptr) return;
  gtkhost::audio->playMusic(gtkhost::music);  // once: nothing starts it again when it ends
}

void CloseMidi(std::uint32_t device) {
  if (device == 0 || device != gtkhost::musicDevice) return;
  gtkhost::audio->freeMusic(gtkhost::music);
  gtkhost::music = nullptr;
  gtkhost::musicDevice = 0;
  // FluidSynth has just freed its soundfont, tens of mebibytes in many blocks: give them back
  // to the system rather than keep them in the allocator for the rest of the run.
  gtkhost::GiveBackFreedMemory();
}

}  // namespace platform

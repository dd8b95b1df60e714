// Wave sounds through PlaySoundA, the music through the MCI sequencer.
// clang-format off
#include <windows.h>  // before mmsystem.h, which needs its types
#include <mmsystem.h>
// clang-format on

#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace platform {

namespace {
// The three MCI records live for the whole run, as the game keeps them.
MCI_OPEN_PARMSA openRecord;
MCI_PLAY_PARMS playRecord;
MCI_GENERIC_PARMS closeRecord;
char musicPath[2 * MAX_PATH];  // the open record's element, beside the program

// The sound beside the program, if it is a file on the disk.
bool SoundPath(const char* gameName, char* path, std::size_t size) {
  return win32host::GamePath(gameName, path, size) && win32host::IsDiskFile(path);
}
}  // namespace

// Only a file on the disk reaches the system's player, whose thread would wait for ever on a
// named pipe and would take the next sound down with it. Anything else is silent, and still
// cuts off the sound playing, as a new sound does.
void PlayWave(const char* gameName) {
  char path[2 * MAX_PATH];
  if (!SoundPath(gameName, path, sizeof path)) {
    PlaySoundA(nullptr, nullptr, 0);
    return;
  }
  PlaySoundA(path, nullptr, SND_FILENAME | SND_ASYNC);
}

void StopWave() { PlaySoundA(nullptr, nullptr, 0); }

std::uint32_t OpenMidi(const char* gameName) {
  openRecord = MCI_OPEN_PARMSA{};
  if (!SoundPath(gameName, musicPath, sizeof musicPath)) return 0;  // as an open that fails
  openRecord.lpstrDeviceType = nullptr;  // the device follows from the ".mid" extension
  openRecord.lpstrElementName = musicPath;
  mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&openRecord));
  return openRecord.wDeviceID;  // left at 0 when the open fails
}

void PlayMidi(std::uint32_t device) {
  mciSendCommandA(device, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&playRecord));
}

void CloseMidi(std::uint32_t device) {
  // Device 0 is sent too, as the game always closes: the system ignores it.
  mciSendCommandA(device, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&closeRecord));
  openRecord = MCI_OPEN_PARMSA{};
}

}  // namespace platform

#include "draw/draw.h"
#include "game/game.h"
#include "records/records.h"
#include "window/window.h"

namespace snake {

const char* const PopSound = "sound\\pop.wav";
const char* const EndSound = "sound\\end.wav";
const char* const ThankYouSound = "sound\\tankyou.wav";
const char* const MusicFile = "sound\\music.mid";

namespace {

// The music device's parameter records; the open record's device is the only handle on
// the music, and 0 stands for none.
struct MciOpenRecord {
  std::uint32_t callback;
  std::uint32_t deviceId;
  const char* deviceType;
  const char* elementName;
  const char* alias;
};
struct MciGenericRecord {
  std::uint32_t callback;
};
struct MciPlayRecord {
  std::uint32_t callback, from, to;
};

MciOpenRecord openRecord;
MciGenericRecord closeRecord;
MciPlayRecord playRecord;

}  // namespace

std::uint32_t MusicDevice() { return openRecord.deviceId; }

void ResetMusicRecords() {
  ClearBytes(&openRecord, sizeof openRecord);
  ClearBytes(&closeRecord, sizeof closeRecord);
  ClearBytes(&playRecord, sizeof playRecord);
}

void StartMusic(platform::Handle window) {
  ShowOverlay(window, platform::Overlay::Music);
  openRecord.deviceType = nullptr;
  openRecord.elementName = MusicFile;
  if (const std::uint32_t device = platform::OpenMidi(openRecord.elementName); device != 0) {
    openRecord.deviceId = device;
  }
  platform::PlayMidi(openRecord.deviceId);
  platform::CheckMenuItem(mainMenu, command::Music, true);
  // The overlay stays for a second while the game stands still.
  WaitMilliseconds(1000);
  CopyBackBufferToWindow();
  platform::PresentWindowPicture(window, 0, 0, BackBufferWidth, BackBufferHeight);
}

void StopMusic() {
  platform::CloseMidi(openRecord.deviceId);
  ResetMusicRecords();
  platform::CheckMenuItem(mainMenu, command::Music, false);
}

void ShutDown() {
  platform::CloseMidi(openRecord.deviceId);  // device 0 when music is off: no effect
  platform::StopWave();
  platform::PlayWave(ThankYouSound);
  WaitMilliseconds(1000);
  platform::StopWave();  // a longer thank-you is cut off here
  platform::EndTimerResolution(1);
  ReleaseBackBuffer();
  ReleaseSystemSheet();
}

void WaitMilliseconds(std::uint32_t milliseconds) {
  // A busy wait that handles no messages; the unsigned difference survives the wrap.
  const std::uint32_t start = platform::TickCount();
  while (platform::TickCount() - start < milliseconds) {
  }
}

}  // namespace snake

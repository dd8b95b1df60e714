#include "draw/draw.h"
#include "game/game.h"
#include "records/records.h"
#include "records/session.h"

namespace snake {

const char* const PopSound = "sound\\pop.wav";
const char* const EndSound = "sound\\end.wav";
const char* const ThankYouSound = "sound\\tankyou.wav";
const char* const MusicFile = "sound\\music.mid";

namespace {

// The music's open record: its device is the only handle on the music, and 0 stands for
// none. A failed open leaves the device the record held.
struct MusicOpenRecord {
  std::uint32_t deviceId;
  const char* elementName;
};
MusicOpenRecord openRecord;

}  // namespace

std::uint32_t MusicDevice() { return openRecord.deviceId; }

void ResetRecords() {
  ClearBytes(&openRecord, sizeof openRecord);
  ResetReportText();
}

void StartMusic(platform::Handle window, platform::Handle menu) {
  ShowOverlay(window, platform::Overlay::Music);
  openRecord.elementName = MusicFile;
  if (const std::uint32_t device = platform::OpenMidi(openRecord.elementName); device != 0) {
    openRecord.deviceId = device;
  }
  platform::PlayMidi(openRecord.deviceId);
  platform::CheckMenuItem(menu, MusicCommand, true);
  // The overlay stays for a second while the game stands still.
  WaitMilliseconds(1000);
  CopyBackBufferToWindow();
  platform::PresentWindowPicture(window, ViewOf(WindowPicture()), 0, 0, BackBufferWidth,
                                 BackBufferHeight);
}

void StopMusic(platform::Handle menu) {
  platform::CloseMidi(openRecord.deviceId);
  ClearBytes(&openRecord, sizeof openRecord);
  platform::CheckMenuItem(menu, MusicCommand, false);
}

void ShutDown() {
  EndSession();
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

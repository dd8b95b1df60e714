// The sequences the commands and the tick set going: the music switched on and off, the
// closing, and the end of a game with its message box.
#include "draw/draw.h"
#include "game/game.h"
#include "records/records.h"
#include "session/session.h"
#include "window/window.h"

namespace snake {

namespace {

// Quirk: a busy wait that handles no messages, so the game stands still for its second;
// the unsigned difference survives the wrap.
void WaitMilliseconds(std::uint32_t milliseconds) {
  const std::uint32_t start = platform::TickCount();
  while (platform::TickCount() - start < milliseconds) {
  }
}

}  // namespace

std::uint32_t MusicDevice() { return windowState.music.deviceId; }

void StartMusic(platform::Handle window, platform::Handle menu) {
  WindowState::MusicOpenRecord& record = windowState.music;
  ShowOverlay(window, Overlay::Music);
  record.elementName = MusicFile;
  if (const std::uint32_t device = platform::OpenMidi(record.elementName); device != 0) {
    record.deviceId = device;
  }
  platform::PlayMidi(record.deviceId);
  platform::CheckMenuItem(menu, command::Music, true);
  // The overlay stays for a second while the game stands still.
  WaitMilliseconds(1000);
  CopyBackBufferToWindow();
  platform::PresentWindowPicture(window, ViewOf(WindowPicture()), 0, 0, BackBufferWidth,
                                 BackBufferHeight);
}

void StopMusic(platform::Handle menu) {
  platform::CloseMidi(windowState.music.deviceId);
  ClearBytes(&windowState.music, sizeof windowState.music);
  platform::CheckMenuItem(menu, command::Music, false);
}

void ShutDown() {
  EndSession();
  platform::CloseMidi(windowState.music.deviceId);  // device 0 when music is off: no effect
  platform::StopWave();
  platform::PlayWave(ThankYouSound);
  WaitMilliseconds(1000);
  platform::StopWave();  // a longer thank-you is cut off here
  platform::EndTimerResolution(1);
  ReleaseBackBuffer();
  ReleaseSystemSheet();
}

bool ReportGameOver(platform::Handle owner) {
  if (gameState.score > gameState.bestScore) {
    gameState.bestScore = gameState.score;
    StoreNewBest(gameState.bestScore);
    CopyPiece(BackBuffer(), BestFieldX, PatchRow, WideBlankPatch);
    DrawField(gameState.bestScore, BestFieldX);
    DrawScoreField(gameState.score, ScoreFieldX);
  }
  ComposeLastReport(gameState.endReason, gameState.score, gameState.minutes, gameState.seconds);
  const std::uint32_t seen = ChecksGameEnds() ? SeenChecksum() : 0;
  CheckGameOver(gameState.score, gameState.bestScore, gameState.endReason, seen, ReportText());
  gameState.endReason = NotEnded;
  return ShowReportBox(owner, ReportText());
}

}  // namespace snake

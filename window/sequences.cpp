// The sequences the commands and the tick set going: the music switched on and off, the
// closing, and the end of a game with its message box.
#include "draw/draw.h"
#include "game/game.h"
#include "records/records.h"
#include "session/session.h"
#include "window/window.h"

namespace snake {

namespace {

// The message box at a game's end, as the session has it: a replay shows it for the recorded
// time (and ends where its recording ended with it open), a recording keeps how long it stood.
// True when the player closed a replay's box before its time.
bool ShowReportBox(platform::Handle owner, const char* text) {
  if (CurrentSessionMode() == SessionMode::Replay) {
    bool recordingEndsInIt = false;
    const std::uint32_t closeAfter = ReplayedBoxTime(recordingEndsInIt);
    const std::uint32_t open =
        platform::ShowMessageBox(owner, text, ReportTitle, MessageBoxInformationOk, closeAfter);
    if (recordingEndsInIt) EndReplay();
    return open < closeAfter;
  }
  RecordBoxTime(platform::ShowMessageBox(owner, text, ReportTitle, MessageBoxInformationOk));
  return false;
}

}  // namespace

std::uint32_t MusicDevice() { return windowState.music.deviceId; }

void StartMusic(platform::Handle window, platform::Handle menu) {
  WindowState::MusicOpenRecord& record = windowState.music;
  ShowOverlay(window, platform::Overlay::Music);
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

void WaitMilliseconds(std::uint32_t milliseconds) {
  // Quirk: a busy wait that handles no messages, so the game stands still for its second;
  // the unsigned difference survives the wrap.
  const std::uint32_t start = platform::TickCount();
  while (platform::TickCount() - start < milliseconds) {
  }
}

bool ReportGameOver(platform::Handle owner) {
  if (gameState.score > gameState.bestScore) {
    gameState.bestScore = gameState.score;
    if (KeepsBestScore()) StoreBestScore(gameState.bestScore);
    CopyPiece(BackBuffer(), BestFieldX, PatchRow, WideBlankPatch);
    DrawField(gameState.bestScore, BestFieldX);
    DrawScoreField(gameState.score, ScoreFieldX);
  }
  ComposeLastReport(gameState.endReason, gameState.score, gameState.minutes, gameState.seconds);
  // Only a session recorded or replayed holds what the player saw: plain play skips the hash.
  const std::uint32_t seen = CurrentSessionMode() == SessionMode::Play ? 0 : SeenChecksum();
  CheckGameOver(gameState.score, gameState.bestScore, gameState.endReason, seen, ReportText());
  gameState.endReason = NotEnded;
  return ShowReportBox(owner, ReportText());
}

}  // namespace snake

// A run of the whole game on the virtual host, from a script, a stream or a recorded session.
#include "apps/snake-headless/run.h"

#include "draw/draw.h"
#include "frame/frame.h"
#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "session/session.h"

namespace headless {

namespace {

bool TickWillRun() { return snake::gameState.halted == 0; }

// Every GameState field by its name, the random seed and the board as hex digits.
void WriteGameState(const char* event) {
  const snake::GameState& s = snake::gameState;
  virtualhost::TraceLine(event)
      .Number("paused", s.paused)
      .Number("startTick", s.startTick)
      .Number("musicOn", s.musicOn)
      .Number("endReason", s.endReason)
      .Number("speedLevel", s.speedLevel)
      .Number("halted", s.halted)
      .Number("oldAppleOn", s.oldAppleOn)
      .Number("mazeOn", s.mazeOn)
      .Number("score", s.score)
      .Number("bestScore", s.bestScore)
      .Number("growth", s.growth)
      .Number("shrink", s.shrink)
      .Signed("dirX", s.dirX)
      .Signed("dirY", s.dirY)
      .Signed("tailX", s.tailX)
      .Signed("tailY", s.tailY)
      .Signed("headX", s.headX)
      .Signed("headY", s.headY)
      .Number("minutes", s.minutes)
      .Number("seconds", s.seconds)
      .Number("measuredRate", s.measuredRate)
      .Number("targetRate", s.targetRate)
      .Number("randomSeed", snake::randomSeed)
      .Hex("board", snake::board.cells, sizeof snake::board.cells)
      .Emit();
}

const char* OverlayShown() {
  return snake::LastOverlay() == snake::Overlay::Music ? "music" : "pause";
}

platform::Picture Picture(virtualhost::Dump which) {
  return snake::ViewOf(which == virtualhost::Dump::Window ? snake::WindowPicture()
                                                          : snake::BackBuffer());
}

snake::SessionMode sessionMode = snake::SessionMode::Play;
const char* sessionFile = nullptr;

void RunGame() {
  snake::ResetProgram();
  if (sessionMode != snake::SessionMode::Play && !snake::StartSession(sessionMode, sessionFile)) {
    platform::EndProcess(2);
  }
  snake::RunProgram();
}

// A script that ends before the game closes ends its recording there; a run stopped from
// outside keeps what was recorded, cut short where it stopped.
void EndRecording() {
  if (virtualhost::StopSignal() != 0) {
    snake::SaveRecording();
  } else {
    snake::EndSession();
  }
}

}  // namespace

void ObserveGame() {
  virtualhost::Observer observer;
  observer.tickWillRun = TickWillRun;
  observer.writeState = WriteGameState;
  observer.picture = Picture;
  observer.overlay = OverlayShown;
  virtualhost::Observe(observer);
}

int RunScript(std::istream& script, std::string* error, const char* recordTo) {
  ObserveGame();
  sessionMode = recordTo != nullptr ? snake::SessionMode::Record : snake::SessionMode::Play;
  sessionFile = recordTo;
  const int code = virtualhost::RunScript(script, RunGame, error);
  EndRecording();
  return code;
}

int RunStream(int descriptor, const char* recordTo) {
  ObserveGame();
  sessionMode = recordTo != nullptr ? snake::SessionMode::Record : snake::SessionMode::Play;
  sessionFile = recordTo;
  const int code = virtualhost::StreamScript(descriptor, RunGame);
  EndRecording();
  return code;
}

int RunReplay(const char* file) {
  ObserveGame();
  sessionMode = snake::SessionMode::Replay;
  sessionFile = file;
  const int code = virtualhost::RunUnscripted({}, RunGame);
  snake::ResetSession();
  return code;
}

}  // namespace headless

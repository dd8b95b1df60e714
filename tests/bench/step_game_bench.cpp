// One tick of a long snake that follows a path through every cell of the board.
#include <benchmark/benchmark.h>

#include "frame/frame.h"
#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "window/window.h"

namespace {

// The next cell's direction on a closed path through all 896 cells.
void SteerAlongCycle() {
  const std::int32_t x = snake::gameState.headX, y = snake::gameState.headY;
  struct Step {
    std::int32_t dx, dy;
  } step{-1, 0};
  if (x == 0) {
    step = y == 0 ? Step{1, 0} : Step{0, -1};
  } else if (y % 2 == 0) {
    step = x < snake::BoardColumns - 1 ? Step{1, 0} : Step{0, 1};
  } else if (x == 1 && y < snake::BoardRows - 1) {
    step = {0, 1};
  }
  snake::gameState.dirX = step.dx;
  snake::gameState.dirY = step.dy;
}

// A snake of this many cells laid along the path, running, with items dropped as usual.
void LayLongSnake(std::int64_t length) {
  snake::ResetProgram();
  snake::gameState.bestScore = 0xFFFFFFFFu;  // no score file is written when a game ends
  snake::ResetBoard();
  snake::gameState.growth = static_cast<std::uint32_t>(length - 1);
  snake::gameState.halted = 0;
  for (std::int64_t i = 1; i < length; ++i) {
    SteerAlongCycle();
    snake::StepGame(1, platform::message::Timer, snake::GameTimerId, 0);
  }
  snake::gameState.growth = 0;
  snake::gameState.oldAppleOn = ~0u;  // from now on the snake sheds as well as grows
}

void BM_StepGameLongSnake(benchmark::State& state) {
  virtualhost::Config config;
  config.boxDelay = 0;
  virtualhost::Reset(config);
  virtualhost::CaptureTrace(true);
  LayLongSnake(state.range(0));
  std::int64_t restarts = 0;
  for (auto _ : state) {
    SteerAlongCycle();
    snake::StepGame(1, platform::message::Timer, snake::GameTimerId, 0);
    if (snake::gameState.halted != 0) {  // grown into its own tail: start again
      state.PauseTiming();
      LayLongSnake(state.range(0));
      ++restarts;
      state.ResumeTiming();
    }
    if (virtualhost::Trace().size() > (1u << 19)) virtualhost::ClearTrace();
  }
  state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(BM_StepGameLongSnake)->Arg(8)->Arg(448)->Arg(880);

}  // namespace

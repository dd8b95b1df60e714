// A paint (the board's cells that changed, the rate field and their copy to the window
// picture) and an idle pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "draw/draw.h"
#include "frame/frame.h"
#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "window/window.h"

namespace {

// Runs in the source folder when it holds the game's pictures, so the tiles are real.
void CreateWindowOnce() {
  static bool created = false;
  if (created) return;
  created = true;
  virtualhost::Reset({});
  virtualhost::CaptureTrace(true);
  snake::ResetProgram();
  snake::MainWindowProc(1, platform::message::Create, 0, 0);
  for (int i = 0; i < snake::BoardCells; ++i)
    snake::board.cells[i] = static_cast<std::uint8_t>(i % 16);
  if (snake::TileCount() == 0)
    std::fprintf(stderr, "no res/snake.bmp here: painting draws no tiles\n");
}

// A paint after a tick: the head's and the tail's cells change, the rest stands.
void BM_PaintAfterATick(benchmark::State& state) {
  CreateWindowOnce();
  int step = 0;
  for (auto _ : state) {
    ++step;
    snake::board.cells[step % snake::BoardCells] = static_cast<std::uint8_t>(step % 16);
    snake::board.cells[(step + 400) % snake::BoardCells] = static_cast<std::uint8_t>(step % 7);
    snake::MainWindowProc(1, platform::message::Paint, 0, 0);
    benchmark::DoNotOptimize(snake::WindowPicture().pixels[1000]);
  }
}
BENCHMARK(BM_PaintAfterATick);

// A paint where every cell changes (a new board, the maze switched): the most a paint draws.
void BM_PaintWholeBoard(benchmark::State& state) {
  CreateWindowOnce();
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (int i = 0; i < snake::BoardCells; ++i)
      snake::board.cells[i] = static_cast<std::uint8_t>((i + step) % 16);
    snake::MainWindowProc(1, platform::message::Paint, 0, 0);
    benchmark::DoNotOptimize(snake::WindowPicture().pixels[1000]);
  }
}
BENCHMARK(BM_PaintWholeBoard);

// An idle pass without its pacing wait: the clock and the rate meter.
void BM_IdlePass(benchmark::State& state) {
  CreateWindowOnce();
  snake::gameState.targetRate = 0;
  for (auto _ : state) snake::IdlePass();
  snake::gameState.targetRate = 75;
}
BENCHMARK(BM_IdlePass);

}  // namespace

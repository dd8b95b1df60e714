// The board, the game state, one tick, the new board and maze, the random source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace snake {

constexpr std::int32_t BoardColumns = 32;
constexpr std::int32_t BoardRows = 28;
constexpr std::int32_t BoardCells = BoardColumns * BoardRows;  // 896

// One byte a cell, row by row; index = x + 32 * y. The snake is a trail of codes here.
struct Board {
  std::uint8_t cells[BoardCells];
};

enum CellCode : std::uint8_t {
  Empty = 0,
  HeadRight = 1,
  HeadDown = 2,
  HeadLeft = 3,
  HeadUp = 4,
  BodyRight = 5,
  BodyDown = 6,
  BodyLeft = 7,
  BodyUp = 8,
  FirstApple = 9,
  LastApple = 13,
  OldApple = 14,
  Wall = 15,
};

enum EndReason : std::uint32_t { NotEnded = 0, Bitten = 1, Outside = 2, InWall = 3 };
enum SpeedLevel : std::uint32_t { Slow = 0, Medium = 1, Fast = 2 };

// Every field a 32-bit word, in this order, at its value at program start. Options
// hold 0 or all bits set.
struct GameState {
  std::uint32_t paused = 1;  // the first Pause after start resumes
  std::uint32_t startTick = 0;
  std::uint32_t musicOn = 0;
  std::uint32_t endReason = 0;
  std::uint32_t speedLevel = 0;
  std::uint32_t halted = 0;
  std::uint32_t oldAppleOn = 0;
  std::uint32_t mazeOn = 0;
  std::uint32_t score = 0;
  std::uint32_t bestScore = 0;
  std::uint32_t growth = 0;
  std::uint32_t shrink = 0;
  std::int32_t dirX = 0;
  std::int32_t dirY = 0;
  std::int32_t tailX = 0;
  std::int32_t tailY = 0;
  std::int32_t headX = 0;
  std::int32_t headY = 0;
  std::uint32_t minutes = 0;
  std::uint32_t seconds = 0;
  std::uint32_t measuredRate = 0;
  std::uint32_t targetRate = 0;
};

constexpr std::uint32_t InitialRandomSeed = 1771201082u;  // 0x6992623A

extern Board board;
extern GameState gameState;
extern std::uint32_t randomSeed;

// Puts the board, the state and the random source back to program start (for tests and
// for a host that runs the game more than once in one process).
void ResetProgramState();

void ClearBytes(void* start, std::size_t length);
std::uint32_t NextRandom(std::uint32_t range);
void SeedRandom();

void ResetBoard(platform::Handle window);
void BuildMaze(platform::Handle window);

// The game timer's callback: one tick.
void StepGame(platform::Handle window, std::uint32_t message, std::uintptr_t timerId,
              std::uint32_t systemTime);
void AdvanceTail();
void DropItem();

}  // namespace snake

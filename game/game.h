// The game's rules: the board, the game state, one tick, the new board and maze, the random
// source. Pure: no drawing, no sound, no host; the window applies what a tick did.
#pragma once

#include <cstddef>
#include <cstdint>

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
  // Quirk: set at start, so the first Pause starts play on the start board, unseeded, as ever.
  std::uint32_t paused = 1;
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

// Puts the board, the state and the random source back to program start.
void ResetGameState();

void ClearBytes(void* start, std::size_t length);
std::uint32_t NextRandom(std::uint32_t range);
// Seeds the random source with the low 32 bits of the clock the caller read.
void SeedRandom(std::uint32_t clock);

// Both leave the window to be repainted.
void ResetBoard();
void BuildMaze();

// What one tick did, for the window to sound, draw and report, in the order it always has.
struct TickOutcome {
  bool ran = false;       // it got past the halted test: the window is repainted
  bool ateApple = false;  // the head moved onto an apple: the pop sound
  bool moved = false;     // the head moved on the board: the score is drawn
  bool ended = false;     // the game ended: the end sound and the report
};
// The rules of one tick: moving, eating, growing, shedding, the item drop, the end.
TickOutcome MoveSnake();
void DropItem();

}  // namespace snake

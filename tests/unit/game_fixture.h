// The board and the tick on the virtual host, without a window: snakes laid cell by cell,
// the trail read back, seeds found for the draws a test needs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "records/records.h"
#include "test_files.h"
#include "trace_reader.h"
#include "window/window.h"

namespace gametest {

using tracetest::Count;

constexpr platform::Handle Window = 1;

struct Cell {
  std::int32_t x, y;
  bool operator==(const Cell&) const = default;
};

inline void PrintTo(const Cell& c, std::ostream* out) { *out << "(" << c.x << ", " << c.y << ")"; }

inline std::uint8_t& At(Cell c) { return snake::board.cells[c.x + snake::BoardColumns * c.y]; }

struct Direction {
  std::int32_t dx, dy;
  std::uint8_t headCode;
};
constexpr Direction Right{1, 0, 1}, Down{0, 1, 2}, Left{-1, 0, 3}, Up{0, -1, 4};

inline void Steer(Direction d) {
  snake::gameState.dirX = d.dx;
  snake::gameState.dirY = d.dy;
}

inline std::uint8_t HeadCodeToward(Cell from, Cell to) {
  if (to.x == from.x + 1) return Right.headCode;
  if (to.x == from.x - 1) return Left.headCode;
  if (to.y == from.y + 1) return Down.headCode;
  return Up.headCode;
}

// Lays a snake from its tail to its head (each cell next to the one before) and points the
// direction along its last move; a one-cell snake faces right.
inline void LaySnake(const std::vector<Cell>& trail) {
  for (std::size_t i = 0; i + 1 < trail.size(); ++i) {
    At(trail[i]) = static_cast<std::uint8_t>(HeadCodeToward(trail[i], trail[i + 1]) + 4);
  }
  const Cell head = trail.back();
  const std::uint8_t code =
      trail.size() > 1 ? HeadCodeToward(trail[trail.size() - 2], head) : Right.headCode;
  At(head) = code;
  snake::gameState.tailX = trail.front().x;
  snake::gameState.tailY = trail.front().y;
  snake::gameState.headX = head.x;
  snake::gameState.headY = head.y;
  const Direction directions[] = {Right, Down, Left, Up};
  Steer(directions[code - 1]);
}

// The cells from the tail along the body codes up to the first cell that holds no body code.
inline std::vector<Cell> Trail() {
  std::vector<Cell> trail;
  Cell c{snake::gameState.tailX, snake::gameState.tailY};
  for (int steps = 0; steps <= snake::BoardCells; ++steps) {
    if (c.x < 0 || c.x >= snake::BoardColumns || c.y < 0 || c.y >= snake::BoardRows) break;
    const std::uint8_t code = At(c);
    if (code < 1 || code > 8) break;
    trail.push_back(c);
    if (code <= 4) break;
    if (code == 5) ++c.x;
    if (code == 6) ++c.y;
    if (code == 7) --c.x;
    if (code == 8) --c.y;
  }
  return trail;
}

// The snake's length when its trail is whole: from the tail to a head code at the head.
inline int Length() {
  const std::vector<Cell> trail = Trail();
  if (trail.empty()) return 0;
  const Cell head{snake::gameState.headX, snake::gameState.headY};
  if (!(trail.back() == head) || At(head) < 1 || At(head) > 4) return -1;
  return static_cast<int>(trail.size());
}

inline int CountCells(std::uint8_t low, std::uint8_t high) {
  int count = 0;
  for (const std::uint8_t cell : snake::board.cells) count += cell >= low && cell <= high;
  return count;
}

inline std::array<std::uint8_t, snake::BoardCells> BoardSnapshot() {
  std::array<std::uint8_t, snake::BoardCells> cells;
  std::memcpy(cells.data(), snake::board.cells, cells.size());
  return cells;
}

// The next direction on a closed path through all 896 cells: row 0 to the right, then
// rows 1 to 27 back and forth over columns 1 to 31, and column 0 back up to the start.
inline Direction AlongCycle(Cell head) {
  if (head.x == 0) return head.y == 0 ? Right : Up;
  if (head.y % 2 == 0) return head.x < snake::BoardColumns - 1 ? Right : Down;
  if (head.x > 1) return Left;
  return head.y == snake::BoardRows - 1 ? Left : Down;
}

// A seed from which NextRandom with these ranges gives these results, in this order.
struct Draw {
  std::uint32_t range, result;
};
inline std::uint32_t SeedGiving(std::initializer_list<Draw> draws) {
  for (std::uint32_t seed = 1;; ++seed) {
    snake::randomSeed = seed;
    bool match = true;
    for (const Draw& d : draws) {
      if (snake::NextRandom(d.range) != d.result) {
        match = false;
        break;
      }
    }
    if (match) return seed;
  }
}

// The seed after n draws from seed.
inline std::uint32_t SeedAfter(std::uint32_t seed, int n) {
  snake::randomSeed = seed;
  for (int i = 0; i < n; ++i) snake::NextRandom(1);
  return snake::randomSeed;
}

// The end reason named at the start of the last report, 0 when it names none.
inline std::uint32_t ReportedReason() {
  for (std::uint32_t reason = snake::Bitten; reason <= snake::InWall; ++reason) {
    const char* text = snake::ReasonTexts[reason];
    if (std::strncmp(snake::ReportText(), text, std::strlen(text)) == 0) return reason;
  }
  return 0;
}

// A running game on a clear board, its message boxes closed at once, in a folder of its own
// (a new best would be written to the score file there).
class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    virtualhost::Config config;
    config.boxDelay = 0;
    virtualhost::Reset(config);
    virtualhost::CaptureTrace(true);
    snake::ResetProgram();
    std::memset(snake::board.cells, 0, sizeof snake::board.cells);
    snake::gameState.bestScore = 0xFFFFFFFFu;  // no score beats it: no file is written
    snake::gameState.paused = 0;
  }

  static void Tick() { snake::StepGame(Window, platform::message::Timer, snake::GameTimerId, 0); }

  testfiles::WorkingFolder folder;
};

}  // namespace gametest

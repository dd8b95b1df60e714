#include "game/game.h"

#include <cstring>

namespace snake {

Board board;
GameState gameState;
std::uint32_t randomSeed = InitialRandomSeed;

namespace {

std::uint8_t& Cell(std::int32_t x, std::int32_t y) { return board.cells[x + BoardColumns * y]; }

bool OnBoard(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>(x) < BoardColumns && static_cast<std::uint32_t>(y) < BoardRows;
}

// The head code of the current direction; the body code is 4 more.
std::uint8_t HeadCode() {
  if (gameState.dirX == 1) return HeadRight;
  if (gameState.dirX == -1) return HeadLeft;
  if (gameState.dirY == 1) return HeadDown;
  return HeadUp;
}

void EndGame(std::uint32_t reason) {
  gameState.halted = 1;
  gameState.endReason = reason;
}

// Moves the head one cell and eats what lies there; false when the move ended the game.
bool MoveHead(TickOutcome& outcome) {
  if (!OnBoard(gameState.headX, gameState.headY)) {
    // Mended: a head left off the board (an ended game, Pause twice) moves on, writing nothing.
    gameState.headX += gameState.dirX;
    gameState.headY += gameState.dirY;
    EndGame(Outside);
    return false;
  }
  Cell(gameState.headX, gameState.headY) = static_cast<std::uint8_t>(HeadCode() + 4);
  gameState.headX += gameState.dirX;
  gameState.headY += gameState.dirY;
  if (!OnBoard(gameState.headX, gameState.headY)) {
    EndGame(Outside);
    return false;
  }
  const std::uint8_t code = Cell(gameState.headX, gameState.headY);
  if (code >= FirstApple && code <= LastApple) {
    gameState.growth += code - 4u;
    gameState.score += gameState.speedLevel;
    outcome.ateApple = true;
  } else if (code == OldApple) {
    // Quirk: it replaces the shedding under way, not adds to it, with no sound: as it always did.
    gameState.shrink = gameState.score >> 1;
  } else if (code != Empty) {
    EndGame(code == Wall ? InWall : Bitten);
    return false;
  }
  Cell(gameState.headX, gameState.headY) = HeadCode();
  return true;
}

// Moves the tail one cell along the trail and clears the cell it leaves.
void AdvanceTail() {
  std::uint8_t& tail = Cell(gameState.tailX, gameState.tailY);
  switch (tail) {
    case BodyRight:
      gameState.tailX += 1;
      break;
    case BodyDown:
      gameState.tailY += 1;
      break;
    case BodyLeft:
      gameState.tailX -= 1;
      break;
    case BodyUp:
      gameState.tailY -= 1;
      break;
    default:
      break;  // a head code or an empty cell: the tail stays
  }
  tail = Empty;
}

void MoveTail() {
  if (gameState.growth != 0) {
    gameState.growth -= 1;
    gameState.score += 1;
  } else {
    AdvanceTail();
  }
  if (gameState.shrink != 0) {
    if (gameState.tailX == gameState.headX && gameState.tailY == gameState.headY) {
      // Mended: the snake is down to its head: shedding stops rather than clear the last cell.
      gameState.shrink = 0;
    } else {
      AdvanceTail();
      gameState.score -= 1;
      gameState.shrink -= 1;
    }
  }
}

}  // namespace

void ResetGameState() {
  ClearBytes(&board, sizeof board);
  gameState = GameState{};
  randomSeed = InitialRandomSeed;
}

void ClearBytes(void* start, std::size_t length) { std::memset(start, 0, length); }

std::uint32_t NextRandom(std::uint32_t range) {
  randomSeed = randomSeed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(range) * randomSeed) >> 32);
}

void SeedRandom(std::uint32_t clock) { randomSeed = clock; }

void ResetBoard() {
  if (gameState.mazeOn != 0) {
    for (std::uint8_t& cell : board.cells) {
      if (cell != Wall) cell = Empty;
    }
  } else {
    ClearBytes(&board, sizeof board);
  }
  board.cells[0] = HeadRight;
  gameState.headX = gameState.headY = gameState.tailX = gameState.tailY = 0;
  gameState.dirX = 1;
  gameState.dirY = 0;
  gameState.score = 1;
  gameState.growth = 4;
  gameState.shrink = 0;
  gameState.halted = 1;
}

void BuildMaze() {
  if (gameState.mazeOn != 0) {
    // The first row's left half stays free so the snake's first moves are safe.
    constexpr std::int32_t FreeCells = 16;
    std::int32_t p = 0;
    while (p < BoardCells) {
      const std::uint32_t run = NextRandom(256);
      if (run >= 1 && run <= 4) {
        for (std::uint32_t i = 0; i < run; ++i) {
          if (p >= FreeCells && p < BoardCells) {
            board.cells[p] = Wall;
            ++p;
          }
        }
      }
      ++p;  // the cell after a run gets no draw, so two runs never touch
    }
  }
}

void DropItem() {
  const std::uint32_t column = NextRandom(64);
  if (column >= BoardColumns) return;
  const std::uint32_t row = NextRandom(BoardRows);
  std::uint32_t kind = NextRandom(32);
  if (kind < FirstApple || kind > OldApple) return;
  if (kind == OldApple && gameState.oldAppleOn == 0) kind = LastApple;
  std::uint8_t& cell = board.cells[column + BoardColumns * row];
  // Quirk: an item offered on a taken cell is lost, no other cell tried, and none ever expires.
  if (cell == Empty) cell = static_cast<std::uint8_t>(kind);
}

TickOutcome MoveSnake() {
  TickOutcome outcome;
  if (gameState.halted != 0) return outcome;
  outcome.ran = true;
  // Quirk: the head moves before the tail, so it bites the cell the tail was about to leave.
  if (MoveHead(outcome)) {
    MoveTail();
    DropItem();
    outcome.moved = true;
  }
  outcome.ended = gameState.halted != 0;
  return outcome;
}

}  // namespace snake

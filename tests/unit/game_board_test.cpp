// A new board, with and without the maze, and the maze's walls.
#include <set>

#include "game_fixture.h"
#include "window_fixture.h"

namespace {

// Checks how a reset clears the board and when maze walls are laid, kept or left out. Tests on the
// plain game fixture write the cells, the state and the seed directly, then call ResetBoard or
// BuildMaze; the window fixture reaches the maze through its menu command instead. Both share the
// global board and gameState, and Walls turns the board into a set of cell indices, so layouts are
// compared whatever else lies on it.
class NewBoard : public gametest::Game {};
class FirstMaze : public testwindow::GameWindow {};
using snake::board;
using snake::gameState;

std::set<int> Walls() {
  std::set<int> walls;
  for (int i = 0; i < snake::BoardCells; ++i) {
    if (board.cells[i] == snake::Wall) walls.insert(i);
  }
  return walls;
}

TEST_F(NewBoard, ResetClearsTheBoardKeepingOnlyTheMazesWalls) {
  for (const bool maze : {false, true}) {
    SCOPED_TRACE(maze ? "maze on" : "maze off");
    SetUp();
    // Every kind of code somewhere on the board, and odd values in every field.
    for (int i = 0; i < snake::BoardCells; ++i) board.cells[i] = static_cast<std::uint8_t>(i * 7);
    // Multiplying by 7 runs through all 256 byte values, so the 896 cells hold a few walls; cell 0
    // gets 0, so the head placed there later covers none of them.
    const std::set<int> walls = Walls();
    ASSERT_FALSE(walls.empty());
    gameState = {2, 3, ~0u, 2, 1,  0,  ~0u, maze ? ~0u : 0u, 99, 500, 7, 8, -1, 0, 5,
                 6, 7, 8,   9, 10, 11, 75};
    // Copied before the reset, so every field not reassigned below must come through ResetBoard
    // unchanged.
    snake::GameState expected = gameState;
    expected.halted = 1;
    expected.score = 1;
    expected.growth = 4;
    expected.shrink = 0;
    expected.dirX = 1;
    expected.dirY = 0;
    expected.tailX = expected.tailY = expected.headX = expected.headY = 0;

    snake::ResetBoard();

    EXPECT_EQ(std::memcmp(&gameState, &expected, sizeof expected), 0);
    EXPECT_EQ(board.cells[0], snake::HeadRight);
    EXPECT_EQ(Walls(), maze ? walls : std::set<int>{});
    EXPECT_EQ(gametest::CountCells(1, 255), 1 + (maze ? static_cast<int>(walls.size()) : 0));
  }
}

// Switched on right after start, before any game, the maze is always this one.
TEST_F(FirstMaze, SwitchedOnBeforeAnyGameItIsAlwaysTheSame) {
  Command(snake::command::Maze);
  const std::set<int> expected = {33,  34,  73,  86,  164, 211, 212, 213, 214, 222, 223,
                                  224, 233, 234, 235, 249, 293, 294, 295, 296, 310, 413,
                                  414, 471, 472, 473, 474, 503, 692, 890, 891, 892, 893};
  EXPECT_EQ(Walls(), expected);
  EXPECT_EQ(board.cells[0], snake::HeadRight);
  // The 33 walls listed and the head make 34, so no other cell is filled.
  EXPECT_EQ(gametest::CountCells(1, 255), 34);
  EXPECT_EQ(gameState.halted, 1u);
}

TEST_F(NewBoard, ARunAtTheLastCellsStopsAtTheBoardsEnd) {
  // From this seed no draw lays a run until the one at cell 894, which draws 4.
  constexpr std::uint32_t Seed = 1522500437u;
  gameState.mazeOn = ~0u;
  snake::ResetBoard();
  // Taken after ResetBoard, so the comparison below covers BuildMaze alone.
  const snake::GameState before = gameState;
  snake::randomSeed = Seed;
  snake::BuildMaze();
  // A run of 4 from cell 894 would reach 897, but the board ends at 895, so two walls remain.
  EXPECT_EQ(Walls(), (std::set<int>{894, 895}));
  EXPECT_EQ(std::memcmp(&gameState, &before, sizeof before), 0);
  EXPECT_EQ(snake::randomSeed, gametest::SeedAfter(Seed, 895)) << "one draw for each cell visited";
}

TEST_F(NewBoard, MazesKeepTheFirstCellsFreeAndNeverJoinTwoRuns) {
  int totalWalls = 0;
  constexpr int Mazes = 300;
  for (int m = 0; m < Mazes; ++m) {
    std::memset(board.cells, 0, sizeof board.cells);
    gameState.mazeOn = ~0u;
    snake::randomSeed = 1000003u * static_cast<std::uint32_t>(m);
    snake::BuildMaze();
    int run = 0;
    for (int i = 0; i < snake::BoardCells; ++i) {
      if (board.cells[i] == snake::Wall) {
        ASSERT_GE(i, 16) << "maze " << m;
        // Counts neighbouring walls by index, across row ends too: four in a row pass, a fifth
        // fails, and a free cell starts the count again.
        ASSERT_LT(++run, 5) << "runs touching at cell " << i << " of maze " << m;
        ++totalWalls;
      } else {
        ASSERT_EQ(board.cells[i], 0) << "maze " << m;
        run = 0;
      }
    }
  }
  // About 33 walls a maze.
  EXPECT_GT(totalWalls, 28 * Mazes);
  // Over 300 mazes the total must lie between 8400 and 11400.
  EXPECT_LT(totalWalls, 38 * Mazes);
}

TEST_F(NewBoard, WithTheMazeOffBuildingLaysNothingAndDrawsNothing) {
  // An item on the board shows that building with the maze off does not clear cells either.
  board.cells[100] = 9;
  const auto cells = gametest::BoardSnapshot();
  snake::BuildMaze();
  EXPECT_EQ(gametest::BoardSnapshot(), cells);
  EXPECT_EQ(snake::randomSeed, snake::InitialRandomSeed);
}

}  // namespace

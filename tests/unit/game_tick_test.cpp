// One tick: moving, eating, growing and shedding, and the ways a game ends.
#include "game_fixture.h"

namespace {

using namespace gametest;
using snake::board;
using snake::gameState;

class GameTick : public Game {};

struct Counters {
  std::uint32_t score, growth, shrink;
  bool operator==(const Counters&) const = default;
};
Counters Now() { return {gameState.score, gameState.growth, gameState.shrink}; }

TEST_F(GameTick, AHaltedTickChangesNothing) {
  LaySnake({{3, 3}, {4, 3}});
  gameState.halted = 1;
  const snake::GameState state = gameState;
  const auto cells = BoardSnapshot();
  Tick();
  EXPECT_EQ(std::memcmp(&gameState, &state, sizeof state), 0);
  EXPECT_EQ(BoardSnapshot(), cells);
  EXPECT_EQ(snake::randomSeed, snake::InitialRandomSeed);
  EXPECT_EQ(virtualhost::Trace(), "");
}

// What the head meets, for every value a cell can hold.
TEST_F(GameTick, EveryCellCodeEitherLetsTheHeadInOrEndsTheGame) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    SetUp();
    LaySnake({{2, 2}});
    At({3, 2}) = static_cast<std::uint8_t>(code);
    gameState.score = 10;
    Tick();
    const bool eats = code == 0 || (code >= 9 && code <= 14);
    EXPECT_EQ(gameState.halted, eats ? 0u : 1u);
    EXPECT_EQ(Count("messagebox"), eats ? 0 : 1);
    if (!eats) {
      EXPECT_EQ(ReportedReason(), code == 15 ? snake::InWall : snake::Bitten);
      EXPECT_EQ(At({3, 2}), code) << "the cell that was hit keeps its code";
    } else {
      EXPECT_EQ(At({3, 2}), snake::HeadRight);
    }
    EXPECT_EQ(gameState.headX, 3);
  }
}

// The state an ended game leaves: the head where it failed, the cell it left pointing
// there, no head code on the board, the tail and the counters as they were, no draw made.
TEST_F(GameTick, AnEndedGameLeavesTheBoardAsTheLastMoveLeftIt) {
  constexpr Cell NoWall{-9, -9};
  struct Case {
    const char* name;
    std::vector<Cell> snake;
    Direction steer;
    std::uint32_t reason;
    Cell failed;
    std::uint8_t left;  // the code of the cell the head left
    Cell wall = NoWall;
  } cases[] = {
      {"off the right edge", {{29, 4}, {30, 4}, {31, 4}}, Right, snake::Outside, {32, 4}, 5},
      {"off the left edge", {{1, 4}, {0, 4}}, Left, snake::Outside, {-1, 4}, 7},
      {"left from the start", {{0, 0}}, Left, snake::Outside, {-1, 0}, 7},
      {"off the top", {{3, 1}, {3, 0}}, Up, snake::Outside, {3, -1}, 8},
      {"off the bottom", {{3, 26}, {3, 27}}, Down, snake::Outside, {3, 28}, 6},
      {"into its body", {{4, 4}, {5, 4}, {6, 4}, {6, 5}, {5, 5}}, Up, snake::Bitten, {5, 4}, 8},
      {"into a wall", {{7, 8}, {8, 8}}, Right, snake::InWall, {9, 8}, 5, {9, 8}},
      {"turning back", {{7, 8}, {8, 8}, {9, 8}}, Left, snake::Bitten, {8, 8}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    LaySnake(c.snake);
    if (!(c.wall == NoWall)) At(c.wall) = snake::Wall;
    Steer(c.steer);
    gameState.score = 12;
    gameState.growth = 3;
    gameState.shrink = 2;
    auto expected = BoardSnapshot();
    const Cell head = c.snake.back();
    expected[static_cast<std::size_t>(head.x + 32 * head.y)] = c.left;

    Tick();

    EXPECT_EQ(ReportedReason(), c.reason);
    EXPECT_EQ(Count("messagebox"), 1);
    EXPECT_EQ(gameState.endReason, 0u) << "the report has been composed";
    EXPECT_EQ(gameState.halted, 1u);
    EXPECT_EQ((Cell{gameState.headX, gameState.headY}), c.failed);
    EXPECT_EQ((Cell{gameState.tailX, gameState.tailY}), c.snake.front());
    EXPECT_EQ(Now(), (Counters{12, 3, 2}));
    EXPECT_EQ(BoardSnapshot(), expected);
    EXPECT_EQ(CountCells(1, 4), 0);
    EXPECT_EQ(snake::randomSeed, snake::InitialRandomSeed) << "no item is dropped";
  }
}

TEST_F(GameTick, TurningBackBitesOnlyASnakeOfTwoOrMoreCells) {
  LaySnake({{5, 5}});
  Steer(Left);
  Tick();
  EXPECT_EQ(gameState.halted, 0u);
  EXPECT_EQ(Trail(), (std::vector<Cell>{{4, 5}}));
  EXPECT_EQ(At({4, 5}), snake::HeadLeft);

  Steer(Right);
  gameState.growth = 1;
  Tick();
  ASSERT_EQ(Length(), 2);
  Steer(Left);
  Tick();
  EXPECT_EQ(gameState.halted, 1u);
  EXPECT_EQ(ReportedReason(), snake::Bitten);
}

TEST_F(GameTick, TheHeadBitesTheTailThoughTheTailWouldHaveMovedOn) {
  LaySnake({{10, 10}, {11, 10}, {11, 11}, {10, 11}});
  Steer(Up);
  Tick();
  EXPECT_EQ(gameState.halted, 1u);
  EXPECT_EQ(ReportedReason(), snake::Bitten);
  EXPECT_EQ((Cell{gameState.tailX, gameState.tailY}), (Cell{10, 10}));
}

TEST_F(GameTick, GrowingAndSheddingTickByTick) {
  snake::ResetBoard();
  gameState.halted = 0;
  At({3, 0}) = 9;   // five cells more
  At({8, 0}) = 14;  // shed half the score
  struct Step {
    int length;
    Counters counters;
  } steps[] = {
      {2, {2, 3, 0}},
      {3, {3, 2, 0}},
      {4, {4, 6, 0}},
      {5, {5, 5, 0}},
      {6, {6, 4, 0}},
      {7, {7, 3, 0}},
      {8, {8, 2, 0}},
      {8, {8, 1, 3}},  // the old apple: shrink 4 at once, and both
                       // act in the same tick
      {8, {8, 0, 2}},  // both pending: the length and the score stay
      {7, {7, 0, 1}},
      {6, {6, 0, 0}},
      {6, {6, 0, 0}},
  };
  int tick = 0;
  for (const Step& step : steps) {
    Tick();
    SCOPED_TRACE(++tick);
    ASSERT_EQ(gameState.halted, 0u);
    EXPECT_EQ(Length(), step.length);
    EXPECT_EQ(Now(), step.counters);
  }
  EXPECT_EQ(Count("sound"), 1) << "one pop for the apple, none for the old apple";
}

TEST_F(GameTick, EachApplesGrowthAndScoreAtEachSpeed) {
  for (std::uint32_t speed : {snake::Slow, snake::Medium, snake::Fast}) {
    for (std::uint8_t code = 9; code <= 14; ++code) {
      SCOPED_TRACE(testing::Message() << "speed " << speed << ", code " << int{code});
      SetUp();
      gameState.speedLevel = speed;
      LaySnake({{4, 4}, {5, 4}});
      gameState.score = 20;
      At({6, 4}) = code;
      Tick();
      const bool apple = code != 14;
      EXPECT_EQ(Count("sound"), apple ? 1 : 0);
      // An apple's growth starts in the tick it is eaten; an old apple's shedding too.
      EXPECT_EQ(Now(), (apple ? Counters{20 + speed + 1, code - 5u, 0} : Counters{19, 0, 9}));
      EXPECT_EQ(Length(), apple ? 3 : 1);
    }
  }
}

TEST_F(GameTick, AnAppleAtTheFastSpeedScoresThreeThenOneForEachCellOfGrowth) {
  LaySnake({{0, 9}});
  gameState.score = 1;
  gameState.speedLevel = snake::Fast;
  At({1, 9}) = 9;
  const std::uint32_t scores[] = {4, 5, 6, 7, 8, 8};
  for (const std::uint32_t score : scores) {
    Tick();
    EXPECT_EQ(gameState.score, score);
  }
  EXPECT_EQ(Length(), 6);
}

TEST_F(GameTick, AnOldAppleReplacesTheSheddingUnderWay) {
  LaySnake({{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 6}});
  gameState.score = 10;
  gameState.shrink = 3;
  At({11, 6}) = 14;
  Tick();
  EXPECT_EQ(Now(), (Counters{9, 0, 4}));  // half of 10, less the cell shed in this tick
  EXPECT_EQ(Length(), 9);
}

// Mend: shedding never takes the last cell, so the snake never vanishes from the board.
TEST_F(GameTick, SheddingStopsAtTheHeadsOwnCell) {
  LaySnake({{0, 5}, {1, 5}});
  gameState.score = 10;
  gameState.shrink = 5;
  Tick();
  EXPECT_EQ(Length(), 1);
  EXPECT_EQ(Now(), (Counters{9, 0, 4}));
  Tick();
  EXPECT_EQ(Now(), (Counters{9, 0, 0})) << "no point taken for a cell not shed";
  EXPECT_EQ(Trail(), (std::vector<Cell>{{3, 5}}));
  EXPECT_EQ(At({3, 5}), snake::HeadRight);
  EXPECT_EQ(CountCells(1, 8), 1);
  Tick();
  EXPECT_EQ(Trail(), (std::vector<Cell>{{4, 5}}));
  EXPECT_EQ(gameState.score, 9u);
}

// Mend: a game that ended off the board and is resumed (Pause twice) writes nowhere, moves
// the head on and ends again off the board.
TEST_F(GameTick, AResumedGameWithTheHeadOffTheBoardEndsAgainWithoutWriting) {
  struct Case {
    const char* name;
    std::vector<Cell> snake;
    Direction steer;
    Cell second;
  } cases[] = {
      {"right", {{30, 3}, {31, 3}}, Right, {33, 3}},
      {"left", {{1, 3}, {0, 3}}, Left, {-2, 3}},
      {"top", {{5, 1}, {5, 0}}, Up, {5, -2}},
      {"bottom", {{5, 26}, {5, 27}}, Down, {5, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    LaySnake(c.snake);
    Steer(c.steer);
    Tick();
    ASSERT_EQ(ReportedReason(), snake::Outside);
    const auto cells = BoardSnapshot();
    snake::GameState expected = gameState;
    expected.headX = c.second.x;
    expected.headY = c.second.y;
    gameState.halted = 0;
    Tick();
    EXPECT_EQ(BoardSnapshot(), cells);
    EXPECT_EQ(std::memcmp(&gameState, &expected, sizeof expected), 0);
    EXPECT_EQ(Count("messagebox"), 2);
    EXPECT_EQ(ReportedReason(), snake::Outside);
    EXPECT_EQ(Count("sound"), 2) << "an end sound for each end";
  }
}

TEST_F(GameTick, AResumedGameWithTheHeadInAWallGoesOnThroughIt) {
  LaySnake({{7, 8}, {8, 8}});
  At({9, 8}) = snake::Wall;
  Tick();
  ASSERT_EQ(ReportedReason(), snake::InWall);
  gameState.halted = 0;
  Tick();
  EXPECT_EQ(gameState.halted, 0u);
  EXPECT_EQ(At({9, 8}), snake::BodyRight) << "the wall cell is on the trail now";
  EXPECT_EQ(At({10, 8}), snake::HeadRight);
  Tick();
  Tick();
  EXPECT_EQ(At({9, 8}), 0) << "and the tail clears it";
}

// At the slow speed the score is the snake's length, through a long game of eating and
// shedding (the snake follows a path through every cell, so it eats every item dropped).
TEST_F(GameTick, AtTheSlowSpeedTheScoreIsTheSnakesLength) {
  gameState.oldAppleOn = ~0u;
  snake::ResetBoard();
  gameState.halted = 0;
  int ticksGrowing = 0, ticksShedding = 0, longest = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    Steer(AlongCycle({gameState.headX, gameState.headY}));
    Tick();
    ASSERT_EQ(gameState.halted, 0u) << "tick " << tick;
    ASSERT_EQ(static_cast<int>(gameState.score), Length()) << "tick " << tick;
    ticksGrowing += gameState.growth != 0;
    ticksShedding += gameState.shrink != 0;
    longest = std::max(longest, Length());
  }
  EXPECT_GT(ticksGrowing, 100);
  EXPECT_GT(ticksShedding, 20);
  EXPECT_GT(longest, 30);
}

}  // namespace

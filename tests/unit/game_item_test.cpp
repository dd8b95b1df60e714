// The item drop: one draw or three, and only onto an empty cell, where the item lies until it
// is eaten.
#include <algorithm>
#include <vector>

#include "game_fixture.h"

namespace {

using namespace gametest;
using snake::gameState;

class ItemDrop : public Game {};

TEST_F(ItemDrop, TheDropDrawsColumnRowAndKindAndPlacesOnlyOnAnEmptyCell) {
  constexpr int NoItem = -1;
  struct Case {
    const char* name;
    std::uint32_t column, row, kind;
    bool oldApple;
    std::uint8_t before;  // what the cell held
    int placed;           // the code written, or NoItem
    int draws;
  } cases[] = {
      {"column 32: no row, no kind", 32, 0, 0, false, 0, NoItem, 1},
      {"column 63", 63, 0, 0, false, 0, NoItem, 1},
      {"kind 8 is no item", 5, 7, 8, false, 0, NoItem, 3},
      {"kind 15 is no item", 5, 7, 15, false, 0, NoItem, 3},
      {"kind 31 is no item", 5, 7, 31, false, 0, NoItem, 3},
      {"an apple", 5, 7, 9, false, 0, 9, 3},
      {"the largest apple", 0, 0, 13, false, 0, 13, 3},
      {"the last cell", 31, 27, 11, false, 0, 11, 3},
      {"an old apple", 12, 20, 14, true, 0, 14, 3},
      {"an old apple while they are off", 12, 20, 14, false, 0, 13, 3},
      {"onto the snake", 5, 7, 10, false, snake::BodyDown, NoItem, 3},
      {"onto the head", 5, 7, 10, false, snake::HeadLeft, NoItem, 3},
      {"onto a wall", 5, 7, 12, true, snake::Wall, NoItem, 3},
      {"onto another item", 5, 7, 9, true, 14, NoItem, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::uint32_t seed = c.draws == 1
                                   ? SeedGiving({{64, c.column}})
                                   : SeedGiving({{64, c.column}, {28, c.row}, {32, c.kind}});
    gameState.oldAppleOn = c.oldApple ? ~0u : 0u;
    const Cell cell{static_cast<std::int32_t>(c.column), static_cast<std::int32_t>(c.row)};
    auto expected = BoardSnapshot();
    if (c.column < 32) {
      At(cell) = c.before;
      expected = BoardSnapshot();
      if (c.placed != NoItem) expected[c.column + 32 * c.row] = static_cast<std::uint8_t>(c.placed);
    }
    snake::randomSeed = seed;
    snake::DropItem();
    EXPECT_EQ(BoardSnapshot(), expected);
    EXPECT_EQ(snake::randomSeed, SeedAfter(seed, c.draws));
  }
}

// In the tick the item is dropped after the move: the head's new cell is taken, the cell
// that the tail has just left is free.
TEST_F(ItemDrop, TheTickDropsAfterTheSnakeHasMoved) {
  struct Case {
    Cell offered;
    std::uint8_t after;
  } cases[] = {{{4, 6}, snake::HeadRight}, {{2, 6}, 10}};
  for (const Case& c : cases) {
    SetUp();
    LaySnake({{2, 6}, {3, 6}});
    const std::uint32_t seed = SeedGiving({{64, static_cast<std::uint32_t>(c.offered.x)},
                                           {28, static_cast<std::uint32_t>(c.offered.y)},
                                           {32, 10}});
    snake::randomSeed = seed;
    Tick();
    EXPECT_EQ(At(c.offered), c.after);
    EXPECT_EQ(snake::randomSeed, SeedAfter(seed, 3));
    EXPECT_EQ(Trail(), (std::vector<Cell>{{3, 6}, {4, 6}}));
  }
}

// Items never expire: an item lies on its cell until the head takes it, however long that is.
// The snake follows a path through every cell, so items lie long before it comes by.
TEST_F(ItemDrop, AnItemLiesOnItsCellUntilTheHeadTakesIt) {
  gameState.oldAppleOn = ~0u;
  snake::ResetBoard();
  gameState.halted = 0;
  std::vector<int> age(snake::BoardCells, 0);  // ticks each item has lain
  int longest = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    const auto before = BoardSnapshot();
    Steer(AlongCycle({gameState.headX, gameState.headY}));
    Tick();
    ASSERT_EQ(gameState.halted, 0u) << "tick " << tick;
    const int head = gameState.headX + snake::BoardColumns * gameState.headY;
    for (int i = 0; i < snake::BoardCells; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const bool item = before[at] >= snake::FirstApple && before[at] <= snake::OldApple;
      if (item && i != head) {
        ASSERT_EQ(snake::board.cells[i], before[at]) << "tick " << tick << ", cell " << i;
        longest = std::max(longest, ++age[at]);
      } else {
        age[at] = 0;
      }
    }
  }
  EXPECT_GT(longest, 500) << "no item lay long enough to show it stays";
}

}  // namespace

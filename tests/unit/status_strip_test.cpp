// The status strip, event by event, compared pixel for pixel with the sheet's pieces.
#include <string>

#include "window_fixture.h"

namespace {

using namespace testwindow;
using snake::gameState;
using testfiles::Coordinate;

// What the strip should show, built from the sheet's pieces by hand.
class ExpectedStrip {
 public:
  // Starts as the top 26 rows of the sheet, where the pixel at (x, y) is Coordinate(x, y). This
  // works because the test sheet's pixels encode their own places.
  ExpectedStrip() : pixels_(518 * 26) {
    for (std::int32_t y = 0; y < 26; ++y)
      for (std::int32_t x = 0; x < 518; ++x)
        pixels_[static_cast<std::size_t>(y * 518 + x)] = Coordinate(x, y);
  }
  // Copies one 7 by 10 glyph per character from the sheet's digit row at y 26. "57" at 217 takes
  // the 5 from sheet x 483 to columns 217 to 223, then the 7 from sheet x 497 to columns 224 to
  // 230. Digits only: any other character would pick a place outside the ten glyphs.
  ExpectedStrip& Number(const std::string& digits, std::int32_t x) {
    for (std::size_t k = 0; k < digits.size(); ++k) {
      const std::int32_t d = digits[k] - '0';
      for (std::int32_t j = 0; j < 10; ++j)
        for (std::int32_t i = 0; i < 7; ++i)
          Set(x + 7 * static_cast<std::int32_t>(k) + i, 7 + j, Coordinate(448 + 7 * d + i, 26 + j));
    }
    return *this;
  }
  // Copies a sheet piece to strip row 4. Calls in a chain overwrite each other, so a patch has to
  // come before the number that stands on it.
  ExpectedStrip& Patch(const snake::Piece& piece, std::int32_t x) {
    for (std::int32_t j = 0; j < piece.height; ++j)
      for (std::int32_t i = 0; i < piece.width; ++i)
        Set(x + i, 4 + j, Coordinate(piece.x + i, piece.y + j));
    return *this;
  }
  // Compares with the back buffer's strip; names the first pixel that differs.
  ::testing::AssertionResult Matches() const {
    // The strip begins at row 448 of the back buffer, so strip row y is compared with buffer row
    // 448 + y.
    const snake::Surface& back = snake::BackBuffer();
    for (std::int32_t y = 0; y < 26; ++y)
      for (std::int32_t x = 0; x < 518; ++x)
        if (back.At(x, 448 + y) != pixels_[static_cast<std::size_t>(y * 518 + x)])
          return ::testing::AssertionFailure() << "strip pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
  }

 private:
  // The index is row by row and has no range check; callers keep x below 518 and y below 26.
  void Set(std::int32_t x, std::int32_t y, std::uint32_t value) {
    pixels_[static_cast<std::size_t>(y * 518 + x)] = value;
  }
  std::vector<std::uint32_t> pixels_;
};

class StatusStrip : public GameWindow {
 protected:
  void SetUp() override {
    // The last four bytes are the best score, low byte first: 0x39 is 57. The file is written
    // before Start() because the strip already shows 57 at creation.
    testfiles::WriteBytes("res/snake.sna", {0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0, 0, 0});  // best 57
    Start();
  }
};

TEST_F(StatusStrip, AtCreationShowsZeroScoreTheBestAndZeroTime) {
  EXPECT_TRUE(ExpectedStrip()
                  .Number("0", 47)
                  .Number("57", 217)
                  .Number("0", 300)
                  .Number("0", 335)
                  .Matches());
}

TEST_F(StatusStrip, NewGameBlanksAllButTheBestAndPatchesTheRate) {
  Paint();  // a rate on the strip first
  Command(snake::command::NewGame);
  // Only the best and the patch over the rate lie on the bare background; the zeros drawn at
  // creation must be gone.
  EXPECT_TRUE(ExpectedStrip().Number("57", 217).Patch(snake::WideBlankPatch, 114).Matches());
  Tick();
  EXPECT_TRUE(
      ExpectedStrip().Number("57", 217).Patch(snake::WideBlankPatch, 114).Number("2", 48).Matches())
      << "the tick draws the score one pixel right";
}

TEST_F(StatusStrip, MazeRedrawsEveryFieldWithZeros) {
  Command(snake::command::NewGame);
  for (int i = 0; i < 5; ++i) Tick();
  Command(snake::command::Maze);
  EXPECT_TRUE(ExpectedStrip()
                  .Number("0", 47)
                  .Number("57", 217)
                  .Number("0", 300)
                  .Number("0", 335)
                  .Number("0", 114)
                  .Matches());
  EXPECT_EQ(gameState.score, 1u) << "the field shows 0 while the score is 1";
}

TEST_F(StatusStrip, PaintDrawsTheRateWithNoStaleDigit) {
  // A three-digit rate goes first. "120" covers columns 114 to 134 and "75" only 114 to 127, so a
  // field that was not cleared would still show the 0 from column 128 on.
  gameState.measuredRate = 120;
  Paint();
  gameState.measuredRate = 75;
  Paint();
  EXPECT_TRUE(ExpectedStrip()
                  .Number("0", 47)
                  .Number("57", 217)
                  .Number("0", 300)
                  .Number("0", 335)
                  .Number("75", 114)
                  .Matches());
}

TEST_F(StatusStrip, SheddingScoreLeavesNoStaleDigit) {
  Command(snake::command::NewGame);
  // The score is set to two digits so that losing one point shortens it: "10" would cover columns
  // 48 to 61, "9" only 48 to 54, and the rest must be background.
  gameState.score = 10;
  gameState.growth = 0;
  gameState.shrink = 1;
  // A body behind the head so there is a cell to shed.
  snake::board.cells[0] = snake::BodyRight;
  snake::board.cells[1] = snake::HeadRight;
  // The head's column has to agree with the cell that holds HeadRight, since the board was laid
  // out by hand.
  gameState.headX = 1;
  Tick();
  ASSERT_EQ(gameState.score, 9u);
  EXPECT_TRUE(ExpectedStrip()
                  .Number("57", 217)
                  .Patch(snake::WideBlankPatch, 114)
                  .Number("9", 48)
                  .Matches());
}

TEST_F(StatusStrip, ANewBestIsPatchedDrawnAndTheScoreDrawnAtItsOwnPlace) {
  Command(snake::command::NewGame);
  // Any score above the stored 57 makes a new best when the game ends.
  gameState.score = 1000;
  Key(platform::key::Up);
  Tick();  // off the top edge: the report runs
  EXPECT_EQ(gameState.bestScore, 1000u);
  // The second patch wipes the old 57 before 1000 is drawn at the same place. The final score
  // stands at 47, while a tick draws it at 48.
  EXPECT_TRUE(ExpectedStrip()
                  .Number("57", 217)
                  .Patch(snake::WideBlankPatch, 114)
                  .Patch(snake::WideBlankPatch, 217)
                  .Number("1000", 217)
                  .Number("1000", 47)
                  .Matches());
}

TEST_F(StatusStrip, TheClockBlanksAFieldAtZeroAndKeepsItsLastDigitInPlace) {
  // The last case is 65 minutes and 9 seconds: whole hours drop out of the minutes, which leaves 5
  // and 9.
  struct Case {
    std::uint32_t elapsed;  // milliseconds since startTick
    std::uint32_t minutes, seconds;
  } cases[] = {{0, 0, 0},
               {9500, 0, 9},
               {10000, 0, 10},
               {59999, 0, 59},
               {60000, 1, 0},
               {12 * 60000 + 7000, 12, 7},
               {3600000 + 5 * 60000 + 9000, 5, 9}};
  for (const Case& c : cases) {
    Start();
    // Wipes the numbers drawn by Start(), so that what remains on the strip comes from
    // UpdateClock() alone.
    snake::DrawStripBackground();
    // The start is moved back instead of the clock forward. Should the subtraction go below zero
    // it wraps, and the unsigned difference is still c.elapsed.
    gameState.startTick = platform::TickCount() - c.elapsed;
    snake::UpdateClock();
    EXPECT_EQ(gameState.minutes, c.minutes);
    EXPECT_EQ(gameState.seconds, c.seconds);
    ExpectedStrip want;
    // Patches go first, so that the digit wins wherever the two overlap.
    if (c.seconds == 0) want.Patch(snake::NarrowBlankPatch, 328);
    if (c.minutes == 0) want.Patch(snake::NarrowBlankPatch, 293);
    // A two-digit number starts 7 pixels further left, which keeps its last digit at 300 for
    // minutes and at 335 for seconds.
    want.Number(std::to_string(c.minutes), c.minutes >= 10 ? 293 : 300);
    want.Number(std::to_string(c.seconds), c.seconds >= 10 ? 328 : 335);
    EXPECT_TRUE(want.Matches()) << c.elapsed << " ms";
  }
}

TEST(Clock, CountsFromTheSystemTickBeforeTheFirstNewGameAndAcrossTheWrap) {
  // 3723000 ms is 1:02:03, shown as 2 and 3. 0xFFFFF000 ms is 71582 minutes and 43 seconds, and
  // 71582 modulo 60 is 2. In the last case the count wrapped: 4096 ms before zero and 4000 after
  // make 8096 ms, so 8 seconds.
  const struct {
    std::uint32_t clock;      // the tick count at start
    std::uint32_t startTick;  // 0 before the first New Game
    std::uint32_t minutes, seconds;
  } cases[] = {{3723000, 0, 2, 3}, {0xFFFFF000u, 0, 2, 43}, {0x00000FA0u, 0xFFFFF000u, 0, 8}};
  for (const auto& c : cases) {
    virtualhost::Reset({.clock = c.clock});
    virtualhost::CaptureTrace(true);
    snake::gameState = snake::GameState{};
    snake::gameState.startTick = c.startTick;
    snake::UpdateClock();
    EXPECT_EQ(snake::gameState.minutes, c.minutes) << c.clock;
    EXPECT_EQ(snake::gameState.seconds, c.seconds) << c.clock;
  }
}

}  // namespace

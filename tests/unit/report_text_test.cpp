// The end-of-game message: reason, score and playing time, and the two text operations.
#include <climits>
#include <string>

#include "game_fixture.h"

namespace {

using snake::gameState;

// Checks the end-of-game message at two levels. ComposeReport, WriteDecimal and JoinTexts are
// called directly on buffers filled with '#', so a missing terminator or a write too far shows in
// the bytes. The fixture tests instead set score and time in the shared gameState, let a Tick end
// the game, and read the finished message from ReportText. That state outlives a case, so each one
// sets it up again before its Tick.
class ReportAfterGame : public gametest::Game {};

std::string Compose(std::uint32_t reason, std::uint32_t score, std::uint32_t minutes,
                    std::uint32_t seconds) {
  char text[snake::ReportTextSize];
  // The filling holds no zero byte, so the returned string ends only where ComposeReport put its
  // terminator.
  std::memset(text, '#', sizeof text);
  snake::ComposeReport(reason, score, minutes, seconds, text);
  return text;
}

TEST(ReportText, NamesTheReasonTheScoreAndThePlayingTime) {
  struct Case {
    std::uint32_t reason, score, minutes, seconds;
    const char* text;
  } cases[] = {
      {1, 57, 3, 42, "< Bitten snake >  Score:57   Time:  3 mn 42s "},
      {2, 8, 0, 5, "< Snake outside >  Score:8    Time:  0 mn 5 s "},
      {3, 1234, 12, 7, "< Snake in wall >  Score:1234 Time:  12mn 7 s "},
      {1, 0, 0, 0, "< Bitten snake >  Score:0    Time:  0 mn 0 s "},
      {3, 9999, 59, 59, "< Snake in wall >  Score:9999 Time:  59mn 59s "},
      // Five digits stand right before "Time:"; more push it to the right.
      {2, 12345, 1, 2, "< Snake outside >  Score:12345Time:  1 mn 2 s "},
      {2, 123456, 1, 2, "< Snake outside >  Score:123456Time:  1 mn 2 s "},
      {1, 2147483647, 1, 2, "< Bitten snake >  Score:2147483647Time:  1 mn 2 s "},
  };
  for (const Case& c : cases) {
    // The score is padded to five columns, minutes and seconds to two: 57 is followed by three
    // spaces, 3 minutes give "3 mn" and 12 give "12mn".
    EXPECT_EQ(Compose(c.reason, c.score, c.minutes, c.seconds), c.text);
  }
}

TEST(ReportText, ReasonsTakeEighteenNineteenAndNineteenCharactersBeforeTheScore) {
  // Reasons count from 1, so the entry at index 0 only fills the place.
  const std::size_t widths[] = {0, 18, 19, 19};
  for (std::uint32_t reason = 1; reason <= 3; ++reason) {
    EXPECT_EQ(Compose(reason, 1, 0, 0).find("Score:"), widths[reason]);
  }
}

// Through the report itself, one game after another: no digit of an earlier report stays.
TEST_F(ReportAfterGame, EachReportIsComposedAfresh) {
  struct Case {
    std::uint32_t score, minutes, seconds;
    const char* text;
  } cases[] = {
      {123456, 59, 59, "< Snake outside >  Score:123456Time:  59mn 59s "},
      {12345, 10, 10, "< Snake outside >  Score:12345Time:  10mn 10s "},
      {57, 3, 4, "< Snake outside >  Score:57   Time:  3 mn 4 s "},
      {5, 0, 0, "< Snake outside >  Score:5    Time:  0 mn 0 s "},
  };
  for (const Case& c : cases) {
    snake::ResetBoard();
    // The game ended by the previous case leaves halted at 1.
    gameState.halted = 0;
    gametest::Steer(gametest::Up);
    gameState.score = c.score;
    gameState.minutes = c.minutes;
    gameState.seconds = c.seconds;
    Tick();
    EXPECT_STREQ(snake::ReportText(), c.text);
    // The reason is back at 0 by now, though the text still names it.
    EXPECT_EQ(gameState.endReason, 0u);
  }
}

TEST(ReportText, WriteDecimalWritesTheDigitsAndNoTerminator) {
  struct Case {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {305, "305"},
      {1000000, "1000000"},
      {INT_MAX, "2147483647"},
      {-1, "- 1"},
      {-305, "- 305"},
      {INT_MIN, "- 2147483648"},
  };
  for (const Case& c : cases) {
    // The longest text, "- 2147483648", takes 12 characters, so at least four '#' must remain.
    char text[16];
    std::memset(text, '#', sizeof text);
    const std::uint32_t length = snake::WriteDecimal(c.value, text);
    EXPECT_EQ(std::string(text, sizeof text),
              std::string(c.text) + std::string(sizeof text - std::strlen(c.text), '#'));
    EXPECT_EQ(length, std::strlen(c.text));
  }
}

TEST(ReportText, JoinTextsJoinsTwoTextsWithOneTerminator) {
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {{"a", "b"}, {"< Snake outside >  ", "Score:8    Time:  0 mn 5 s "}, {"ab", "c"}};
  for (const Case& c : cases) {
    char text[64];
    std::memset(text, '#', sizeof text);
    snake::JoinTexts(c.first, c.second, text);
    const std::string joined = std::string(c.first) + c.second;
    // Two bytes past the joined text are compared: the terminator, then a '#' that must be
    // untouched.
    EXPECT_EQ(std::string(text, joined.size() + 2), joined + '\0' + '#');
  }
}

}  // namespace

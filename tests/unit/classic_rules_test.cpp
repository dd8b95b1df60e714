// The classic desktop's rules every host keeps: the game timer's schedule on a fake clock, its
// shortest period, dialog units, the window metrics, what the style bits of the game's own
// controls and windows mean, the menu template's columns, and a line as the player reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/classic/rules.h"
#include "platform/classic/text.h"
#include "window/dialog.h"
#include "window/window.h"

namespace {

using classic::ControlKind;
using classic::NextTimerDue;

// A fake clock: the timer's dispatches come late by a random latency below one period, as a
// busy main loop delivers them. Returns the due time after `ticks` dispatches.
std::int64_t RunTimer(std::int64_t start, std::int64_t period, int ticks, std::int64_t maxLatency,
                      bool fromDispatch) {
  std::mt19937 random(42);
  std::uniform_int_distribution<std::int64_t> latency(0, maxLatency);
  std::int64_t due = start + period;
  for (int i = 0; i < ticks; ++i) {
    const std::int64_t now = due + latency(random);
    due = fromDispatch ? now + period : NextTimerDue(due, period, now);
  }
  return due;
}

TEST(GameTimerSchedule, KeepsItsPeriodOnAverageWhateverTheDispatchLatency) {
  struct Case {
    std::int64_t period, maxLatency;
  } cases[] = {{200000, 0}, {200000, 15000}, {135000, 134999}, {67000, 16000}, {67000, 66000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " latency " << c.maxLatency);
    constexpr int Ticks = 10000;
    const std::int64_t start = 5000000;
    // No drift: after n ticks the next one is due exactly n + 1 periods after the start.
    EXPECT_EQ(RunTimer(start, c.period, Ticks, c.maxLatency, false),
              start + (Ticks + 1) * c.period);
  }
}

TEST(GameTimerSchedule, ReschedulingFromTheDispatchWouldDrift) {
  // The schedule GLib's own timeouts keep: each late dispatch pushes every later tick back.
  const std::int64_t start = 0, period = 67000;
  EXPECT_GT(RunTimer(start, period, 1000, 16000, true), start + 1001 * period + 1000 * 4000);
}

TEST(GameTimerSchedule, TicksMissedWhileTheThreadWasHeldFoldIntoOne) {
  struct Case {
    std::int64_t due, now, expected;
  } cases[] = {
      {1000, 1000, 1200},  // on time
      {1000, 1199, 1200},  // late, within the period
      {1000, 1200, 1400},  // exactly one period late: that tick is this one
      {1000, 2050, 2200},  // a one-second wait: no burst of catch-up ticks after it
      {1000, 900, 1200},   // never earlier than its due time
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextTimerDue(c.due, 200, c.now), c.expected) << "due " << c.due << " now " << c.now;
  }
}

TEST(GameTimerSchedule, ANonPositivePeriodStillMovesOn) {
  EXPECT_GT(NextTimerDue(1000, 0, 1000), 1000);
  EXPECT_GT(NextTimerDue(1000, -5, 1000), 1000);
}

TEST(DialogUnits, ConvertAsTheDialogFontDoes) {
  // The start-up dialog and its controls, in dialog units and in pixels.
  struct Case {
    std::int32_t x, y, pixelsX, pixelsY;
  } cases[] = {{250, 230, 375, 374}, {81, 208, 122, 338}, {88, 16, 132, 26},
               {42, 18, 63, 29},     {148, 10, 222, 16},  {0, 2, 0, 3},
               {6, 6, 9, 10},        {1, 1, 2, 2},        {-4, -8, -6, -13}};
  for (const Case& c : cases) {
    EXPECT_EQ(classic::DialogUnitsToPixelsX(c.x), c.pixelsX) << c.x;
    EXPECT_EQ(classic::DialogUnitsToPixelsY(c.y), c.pixelsY) << c.y;
  }
}

TEST(MenuLayout, TheGamesMenuInColumnsAsItsBreaksAsk) {
  classic::MenuSlot slots[64];
  ASSERT_LE(snake::MainMenuItemCount, 64u);
  const std::size_t count =
      classic::LayOutMenu(snake::MainMenuItems, snake::MainMenuItemCount, slots);
  ASSERT_EQ(count, snake::MainMenuItemCount);
  // Where each command lands: popup (by its text), column and row.
  struct Where {
    std::uint16_t id;
    const char* popup;
    std::int32_t column, row;
  } expected[] = {
      {snake::command::NewGame, "&Game", 0, 0},     {snake::command::Pause, "&Game", 0, 1},
      {snake::command::Exit, "&Game", 1, 1},        {snake::command::Music, "&Option", 0, 0},
      {snake::command::SpeedSlow, "&Option", 1, 1}, {snake::command::SpeedMedium, "&Option", 1, 2},
      {snake::command::SpeedFast, "&Option", 1, 3}, {snake::command::OldApple, "&Option", 2, 1},
      {snake::command::Maze, "&Option", 2, 2}};
  for (const Where& where : expected) {
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (snake::MainMenuItems[i].id != where.id || slots[i].popup) continue;
      found = true;
      ASSERT_GE(slots[i].parent, 0);
      EXPECT_STREQ(snake::MainMenuItems[slots[i].parent].text, where.popup) << where.id;
      EXPECT_EQ(slots[i].column, where.column) << where.id;
      EXPECT_EQ(slots[i].row, where.row) << where.id;
    }
    EXPECT_TRUE(found) << where.id;
  }
  // Three popups on the bar, and each separator at the top of a new column.
  int popups = 0, separators = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (slots[i].popup && slots[i].parent == -1) ++popups;
    if (slots[i].separator) {
      ++separators;
      EXPECT_EQ(slots[i].row, 0);
      EXPECT_GT(slots[i].column, 0);
    }
  }
  EXPECT_EQ(popups, 3);
  EXPECT_EQ(separators, 3);
}

TEST(MenuLayout, EndMarksCloseNestedLevelsAndStopTheTemplate) {
  using platform::MenuEnd;
  using platform::MenuPopup;
  const platform::MenuItem items[] = {
      {MenuPopup, 0, "&A"},
      {0, 1, "one"},
      {MenuPopup | MenuEnd, 0, "&Inner"},  // the last item of A, and a popup of its own
      {MenuEnd, 2, "two"},                 // ends Inner, and with it A
      {MenuPopup | MenuEnd, 0, "&B"},      // the last item of the bar
      {MenuEnd, 3, "three"},
      {0, 4, "past the end"},
  };
  classic::MenuSlot slots[7];
  ASSERT_EQ(classic::LayOutMenu(items, 7, slots), 6u);
  EXPECT_EQ(slots[1].parent, 0);
  EXPECT_EQ(slots[2].parent, 0);
  EXPECT_EQ(slots[3].parent, 2);
  EXPECT_EQ(slots[4].parent, -1);
  EXPECT_EQ(slots[4].column, 0);
  EXPECT_EQ(slots[4].row, 1);
  EXPECT_EQ(slots[5].parent, 4);
}

TEST(ClassicRules, TellsEachOfTheStartupDialogsControlsByItsClassAndStyle) {
  struct Case {
    const char* text;
    ControlKind kind;
  } cases[] = {{"OK, Ready", ControlKind::PushButton},
               {"A snake game for the desktop", ControlKind::GroupBox},
               {"Arrow keys steer, Escape quits", ControlKind::Text}};
  ASSERT_EQ(snake::StartupDialog.controlCount, std::size(cases));
  for (const Case& c : cases) {
    bool found = false;
    for (std::uint16_t i = 0; i < snake::StartupDialog.controlCount; ++i) {
      const platform::DialogControl& control = snake::StartupDialog.controls[i];
      if (std::strcmp(control.text, c.text) != 0) continue;
      found = true;
      EXPECT_EQ(classic::KindOfControl(control.className, control.style), c.kind) << c.text;
    }
    EXPECT_TRUE(found) << c.text;
  }
  EXPECT_EQ(classic::KindOfControl("STATIC", snake::PictureControl.style), ControlKind::Picture);
  EXPECT_TRUE(classic::HasSunkenEdge(snake::PictureControl.exStyle));
  EXPECT_EQ(classic::KindOfControl("STATIC", snake::IconControl.style), ControlKind::Icon);
  EXPECT_FALSE(classic::HasSunkenEdge(snake::IconControl.exStyle));
}

TEST(ClassicRules, GivesTheMainWindowAloneACloseBox) {
  EXPECT_TRUE(classic::HasCloseBox(snake::MainWindowStyle));
  EXPECT_FALSE(classic::HasCloseBox(snake::StartupDialog.style));
}

TEST(ClassicRules, LeavesTheGamesWindowAClientAreaOf512By471) {
  // The outer size the game computes from the metrics, as frame/ does.
  platform::Rect rect{0, 0, 512, 471};
  classic::AdjustWindowRect(rect, true);
  EXPECT_EQ(classic::ClientWidth(rect.right - rect.left), 512);
  EXPECT_EQ(classic::ClientHeight(rect.bottom - rect.top, true), 471);
  EXPECT_EQ(classic::ClientWidth(518), 512);
  EXPECT_EQ(classic::ClientHeight(515, true), 471);
}

TEST(ClassicRules, NeverRunsATimerFasterThanEvery10Milliseconds) {
  for (std::uint32_t period : {0u, 1u, 9u}) EXPECT_EQ(classic::EffectiveTimerPeriod(period), 10u);
  for (std::uint32_t period : snake::SpeedPeriods) {
    EXPECT_EQ(classic::EffectiveTimerPeriod(period), period);
  }
}

// A name in a line for the player can neither break the line nor send bytes out that are no text.
TEST(ShownLine, EscapesControlsAndWhatIsNoUtf8AndKeepsTheRest) {
  struct Case {
    std::string_view text, utf8, oneByte;
  };
  const Case cases[] = {
      {"res/snake.sna", "res/snake.sna", "res/snake.sna"},
      {"a\nb\rc\td", "a\\nb\\rc\\td", "a\\nb\\rc\\td"},
      {"\x1b[2J\x7f\x01", "\\x1b[2J\\x7f\\x01", "\\x1b[2J\\x7f\\x01"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x8d", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x8d",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x8d"},
      {"\xff\xfe", "\\xff\\xfe", "\xff\xfe"},                            // no UTF-8 at all
      {"\xc3", "\\xc3", "\xc3"},                                         // cut short
      {"\xc3(", "\\xc3(", "\xc3("},                                      // no continuation
      {"\xc0\xaf", "\\xc0\\xaf", "\xc0\xaf"},                            // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\xed\xa0\x80"},               // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\xf4\x90\x80\x80"},  // beyond U+10FFFF
      {"\xc2\x85", "\\xc2\\x85", "\xc2\x85"},                            // a C1 line break
      {"C:\\res\\x41", "C:\\res\\x41", "C:\\res\\x41"},                  // backslashes stand
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string_view(classic::ShownLine(c.text)), c.utf8) << c.text;
    EXPECT_EQ(std::string_view(classic::ShownLine(c.text, false)), c.oneByte) << c.text;
  }
}

}  // namespace

// The GTK host's pure pieces: the game timer's schedule on a fake clock, dialog units, keys,
// the menu's columns and mnemonics.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "platform/gtk/host_logic.h"
#include "window/window.h"

namespace {

using gtkhost::NextTimerDue;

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
    EXPECT_EQ(gtkhost::DialogUnitsToPixelsX(c.x), c.pixelsX) << c.x;
    EXPECT_EQ(gtkhost::DialogUnitsToPixelsY(c.y), c.pixelsY) << c.y;
  }
}

TEST(Keys, TheGameKnowsThemByTheirVirtualKeyCodes) {
  struct Case {
    std::uint32_t symbol, code;
  } cases[] = {{0xff51, platform::key::Left},
               {0xff52, platform::key::Up},
               {0xff53, platform::key::Right},
               {0xff54, platform::key::Down},
               {0xff96, platform::key::Left},
               {0xff99, platform::key::Down},
               {0xff1b, platform::key::Escape},
               {0xff0d, 13},
               {'a', 'A'},
               {'Z', 'Z'},
               {'7', '7'},
               {0xffbe, 112},
               {0xffe9, 0},
               {0xffe1, 0},
               {0x00e9, 0}};
  for (const Case& c : cases) EXPECT_EQ(gtkhost::VirtualKeyFor(c.symbol), c.code) << c.symbol;
}

TEST(MenuLayout, TheGamesMenuInColumnsAsItsBreaksAsk) {
  gtkhost::MenuSlot slots[64];
  ASSERT_LE(snake::MainMenuItemCount, 64u);
  const std::size_t count =
      gtkhost::LayOutMenu(snake::MainMenuItems, snake::MainMenuItemCount, slots);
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
  gtkhost::MenuSlot slots[7];
  ASSERT_EQ(gtkhost::LayOutMenu(items, 7, slots), 6u);
  EXPECT_EQ(slots[1].parent, 0);
  EXPECT_EQ(slots[2].parent, 0);
  EXPECT_EQ(slots[3].parent, 2);
  EXPECT_EQ(slots[4].parent, -1);
  EXPECT_EQ(slots[4].column, 0);
  EXPECT_EQ(slots[4].row, 1);
  EXPECT_EQ(slots[5].parent, 4);
}

TEST(Mnemonics, AmpersandsBecomeGtkUnderscores) {
  struct Case {
    const char* text;
    const char* label;
  } cases[] = {{"&New Game", "_New Game"},
               {"E&xit", "E_xit"},
               {"Ma&ze", "Ma_ze"},
               {"Fish && Chips", "Fish & Chips"},
               {"snake_case", "snake__case"},
               {"", ""}};
  for (const Case& c : cases) {
    char label[64];
    gtkhost::MnemonicLabel(c.text, label, sizeof label);
    EXPECT_STREQ(label, c.label);
  }
  char small[4];
  gtkhost::MnemonicLabel("&Option", small, sizeof small);
  EXPECT_STREQ(small, "_Op");
}

}  // namespace

// The classic desktop's rules as the web host reads them, against the game's own templates: the
// kinds of its dialog's controls, the close boxes, the client area and the message box's icon.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/web/classic_rules.h"
#include "records/records.h"
#include "window/dialog.h"
#include "window/window.h"

namespace {

using webhost::classic::ControlKind;

TEST(WebClassicRules, TellsEachOfTheStartupDialogsControlsByItsClassAndStyle) {
  struct Case {
    const char* text;
    ControlKind kind;
  } cases[] = {{"OK, Ready", ControlKind::PushButton},
               {"A snake game for the desktop", ControlKind::GroupBox},
               {"Arrow keys steer, Escape quits", ControlKind::Text}};
  // The texts in the table differ, so an equal count plus a match for each row leaves no control
  // of the template unchecked. A control added to the dialog stops the test here until it gets a
  // row.
  ASSERT_EQ(snake::StartupDialog.controlCount, std::size(cases));
  for (const Case& c : cases) {
    // Without this flag a text missing from the template would skip the comparison below and pass
    // unnoticed.
    bool found = false;
    for (std::uint16_t i = 0; i < snake::StartupDialog.controlCount; ++i) {
      const platform::DialogControl& control = snake::StartupDialog.controls[i];
      if (std::strcmp(control.text, c.text) != 0) continue;
      found = true;
      // The class is reduced to whether it is BUTTON, which push buttons and group boxes share, so
      // the style has to tell those two apart.
      EXPECT_EQ(webhost::classic::KindOfControl(std::strcmp(control.className, "BUTTON") == 0,
                                                control.style),
                c.kind)
          << c.text;
    }
    EXPECT_TRUE(found) << c.text;
  }
  // These two are not in the dialog's control array, so the loop above does not reach them. Both
  // go in as non-buttons, leaving the style alone to separate them from plain text.
  EXPECT_EQ(webhost::classic::KindOfControl(false, snake::PictureControl.style), ControlKind::Picture);
  EXPECT_TRUE(webhost::classic::HasSunkenEdge(snake::PictureControl.exStyle));
  EXPECT_EQ(webhost::classic::KindOfControl(false, snake::IconControl.style), ControlKind::Icon);
  EXPECT_FALSE(webhost::classic::HasSunkenEdge(snake::IconControl.exStyle));
}

TEST(WebClassicRules, GivesTheMainWindowAloneACloseBox) {
  EXPECT_TRUE(webhost::classic::HasCloseBox(snake::MainWindowStyle));
  EXPECT_FALSE(webhost::classic::HasCloseBox(snake::StartupDialog.style));
}

TEST(WebClassicRules, LeavesTheGamesWindowAClientAreaOf512By471) {
  // The outer size the game computes from the host's own metrics, as frame/ does.
  platform::Rect rect{0, 0, 512, 471};
  rect.left -= webhost::classic::FrameBorder;
  rect.right += webhost::classic::FrameBorder;
  // The client origin stays at 0, so top goes negative and the outer height is bottom minus top.
  rect.top -= webhost::classic::FrameBorder + webhost::classic::CaptionHeight +
              webhost::classic::MenuBarHeight;
  rect.bottom += webhost::classic::FrameBorder;
  EXPECT_EQ(webhost::classic::ClientWidth(rect.right - rect.left), 512);
  EXPECT_EQ(webhost::classic::ClientHeight(rect.bottom - rect.top, true), 471);
  // The sums above would still agree if a metric and its inverse changed together; these fixed
  // sizes would not. Width leaves 518 - 512 = 6 pixels for two side borders, height 515 - 471 = 44
  // for two borders, caption and menu bar.
  EXPECT_EQ(webhost::classic::ClientWidth(518), 512);
  EXPECT_EQ(webhost::classic::ClientHeight(515, true), 471);
}

TEST(WebClassicRules, ShowsTheReportWithTheInformationIcon) {
  EXPECT_EQ(webhost::classic::IconOfMessageBox(snake::MessageBoxInformationOk),
            webhost::classic::BoxIcon::Information);
  EXPECT_EQ(webhost::classic::IconOfMessageBox(0x10), webhost::classic::BoxIcon::Error);
  EXPECT_EQ(webhost::classic::IconOfMessageBox(0), webhost::classic::BoxIcon::None);
}

TEST(WebClassicRules, NeverRunsATimerFasterThanEvery10Milliseconds) {
  for (std::uint32_t period : {0u, 1u, 9u}) EXPECT_EQ(webhost::classic::EffectiveTimerPeriod(period), 10u);
  // The game's own periods must come through unchanged, so one below 10 would fail here.
  for (std::uint32_t period : snake::SpeedPeriods) {
    EXPECT_EQ(webhost::classic::EffectiveTimerPeriod(period), period);
  }
}

}  // namespace

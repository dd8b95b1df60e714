// The start-up dialog: only its button ends it, and it loads the window's icon.
#include "window/dialog.h"

#include <gtest/gtest.h>

#include "frame/frame.h"
#include "platform/virtual/host_state.h"
#include "test_files.h"
#include "window/window.h"

namespace {

// Sends messages straight to the start-up dialog's procedure, then reads the return value and what
// the call left in the virtual host or the program's globals. That state is shared, so tests that
// look at it reset it first. The template tests run no dialog code: they compare the resource
// tables with literals, so a change to a table needs the same change here.
constexpr platform::Handle Dialog = 42;

TEST(StartupDialog, OnlyTheButtonsOwnClickEndsIt) {
  // Only a wParam of exactly 103 ends the dialog. The low word is the control's identifier and the
  // high word the notification, so (1 << 16) | 103 names the button but reports something other
  // than a click.
  const struct {
    std::uintptr_t wParam;
    bool ends;
  } cases[] = {{103, true},
               {2, false} /* Escape's cancel */,
               {1, false},
               {(1u << 16) | 103, false},
               {0, false}};
  for (const auto& c : cases) {
    // The first case ends the dialog, so its flag must not carry over into the cases that expect
    // none.
    virtualhost::Reset({});
    EXPECT_EQ(snake::StartupDialogProc(Dialog, platform::message::Command, c.wParam, 0), 1)
        << c.wParam;
    EXPECT_EQ(virtualhost::detail::host.dialogEnded, c.ends) << "wParam " << c.wParam;
  }
  EXPECT_EQ(snake::StartupDialogProc(Dialog, platform::message::KeyDown, 27, 0), 0)
      << "others go to the default";
}

TEST(StartupDialog, InitialisingLoadsTheIconIntoTheWindowClass) {
  for (const bool withIcon : {true, false}) {
    // Made anew in each pass, so the icon written in the first is gone when the second expects a
    // zero handle.
    testfiles::WorkingFolder folder;
    if (withIcon) testfiles::WriteBytes("res/france.ico", {0, 0, 1, 0});
    virtualhost::Reset({});
    snake::ResetProgram();
    EXPECT_EQ(snake::StartupDialogProc(Dialog, platform::message::InitDialog, 0, 0), 1);
    EXPECT_EQ(snake::MainWindowClass.icon != 0, withIcon);
  }
}

TEST(StartupDialog, TemplateHoldsTheButtonTheFrameAndTheAddressLine) {
  const platform::DialogTemplate& d = snake::StartupDialog;
  EXPECT_EQ(d.resourceId, 37);
  EXPECT_EQ(d.language, 0x040A);
  EXPECT_EQ(d.style, 0x90C008C0u);
  EXPECT_EQ(d.width, 250);
  EXPECT_EQ(d.height, 230);
  ASSERT_EQ(d.controlCount, 3);
  EXPECT_STREQ(d.controls[0].text, "OK, Ready");
  EXPECT_EQ(d.controls[0].id, 103);
  EXPECT_EQ(d.controls[0].style, 0x50000000u);
  EXPECT_EQ(d.controls[1].style, 0x50000007u);
  EXPECT_EQ(d.controls[2].style, 0x50000000u);
  // Searching backwards from position 0 can match only at the start, so the rest of the caption is
  // left free.
  EXPECT_EQ(std::string(d.caption).rfind(" Duroz o.04 ", 0), 0u);
  EXPECT_EQ(snake::PictureControl.style, 0x5000000Eu);
  EXPECT_EQ(snake::PictureControl.exStyle, 0x20000u);
  EXPECT_EQ(snake::IconControl.style, 0x50000003u);
}

TEST(MainMenu, TemplateItemsInOrder) {
  struct Item {
    std::uint16_t flags, id;
    std::string text;
  };
  const Item want[] = {
      {0x10, 0, "&Game"},      {0, 101, "&New Game"},     {0, 102, "&Pause On/Off"}, {0x40, 0, ""},
      {0x80, 103, "E&xit"},    {0x10, 0, "&Option"},      {0, 201, "&Music On/Off"}, {0x40, 0, ""},
      {0, 202, "Speed &Slow"}, {0, 203, "Speed Me&dium"}, {0, 204, "Speed &Fast"},   {0x40, 0, ""},
      {0, 205, "&Old apple"},  {0x80, 206, "Ma&ze"},      {0x90, 0, "&About"}};
  // The table lists 15 items; the sixteenth, inside &About, is checked separately below without
  // its text.
  ASSERT_EQ(snake::MainMenuItemCount, std::size(want) + 1);
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(snake::MainMenuItems[i].flags, want[i].flags) << i;
    EXPECT_EQ(snake::MainMenuItems[i].id, want[i].id) << i;
    EXPECT_EQ(snake::MainMenuItems[i].text, want[i].text) << i;
  }
  EXPECT_EQ(snake::MainMenuItems[15].flags, 0x80);
  EXPECT_EQ(snake::MainMenuItems[15].id, 0)
      << "the About notice sends identifier 0, which does nothing";
}

}  // namespace

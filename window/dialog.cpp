/*
 * Describes the start-up dialog as constant data and runs it through one procedure. The template
 * supplies the button and texts, while the picture and icon are added when the dialog initialises,
 * because their images come from files. That step also leaves the icon in the main window's class
 * record. A click on the button and the automatic ending both go through the Close case, the one
 * place that ends the dialog.
 */
#include "window/dialog.h"

#include "session/session.h"
#include "window/window.h"

namespace snake {

namespace message = platform::message;
namespace style = platform::style;

const char* const GameCaption = " Duroz o.04 Remade in C++";

namespace {

// The group box and the text share 0xFFFF because nothing looks them up; only the button's
// identifier is acted on.
constexpr platform::DialogControl StartupControls[] = {
    {"BUTTON", style::Child | style::Visible | style::PushButton, 81, 208, 88, 16, ReadyButtonId,
     "OK, Ready"},
    {"BUTTON", style::Child | style::Visible | style::GroupBox, 0, 2, 250, 228, 0xFFFF,
     "A snake game for the desktop"},
    {"STATIC", style::Child | style::Visible | style::StaticLeft, 42, 18, 148, 10, 0xFFFF,
     "Arrow keys steer, Escape quits"},
};

}  // namespace

const platform::DialogTemplate StartupDialog{
    StartupDialogId,
    DialogLanguage,
    style::Popup | style::Visible | style::Caption | style::ModalFrame | style::Center |
        style::SetFont,  // 0x90C008C0: no system menu, so no close box
    0,
    6,
    6,
    250,
    230,
    GameCaption,
    "MS Sans Serif",
    8,
    StartupControls,
    sizeof StartupControls / sizeof StartupControls[0],
};

// Width and height are 0 because a Win32 bitmap static takes the size of the image it is given.
const RuntimeControl PictureControl{style::ExStaticEdge,
                                    style::Child | style::Visible | style::StaticBitmap,
                                    36,
                                    66,
                                    0,
                                    0,
                                    "res\\dial.bmp",
                                    platform::ImageType::Bitmap};
const RuntimeControl IconControl{0,
                                 style::Child | style::Visible | style::StaticIcon,
                                 14,
                                 24,
                                 40,
                                 40,
                                 "res\\france.ico",
                                 platform::ImageType::Icon};

namespace {

platform::Handle AddControl(platform::Handle dialog, const RuntimeControl& control) {
  return platform::CreateControl(dialog, control.exStyle, "STATIC", "", control.style, control.x,
                                 control.y, control.width, control.height);
}

}  // namespace

std::intptr_t StartupDialogProc(platform::Handle dialog, std::uint32_t msg, std::uintptr_t wParam,
                                std::intptr_t) {
  switch (msg) {
    case message::InitDialog: {
      const platform::Handle picture = AddControl(dialog, PictureControl);
      platform::SetControlImage(
          picture, platform::ImageType::Bitmap,
          platform::LoadImageFile(PictureControl.file, platform::ImageType::Bitmap));
      const platform::Handle icon = AddControl(dialog, IconControl);
      // One icon handle serves both the dialog's control and the class record, so it must outlive
      // the dialog.
      MainWindowClass.icon = platform::LoadImageFile(IconControl.file, platform::ImageType::Icon);
      platform::SetControlImage(icon, platform::ImageType::Icon, MainWindowClass.icon);
      // Comes last, so that even a dialog that ends at once has stored the icon in the class
      // record.
      if (EndsStartupDialogAtOnce()) StartupDialogProc(dialog, message::Close, 0, 0);
      return 1;
    }
    // On Win32 the high half of wParam holds the notification code, 0 for a click. Comparing the
    // whole value lets 103 through but not 0x00010067, the same button with another code.
    case message::Command:
      // Quirk: only the button's own click ends it; Escape's cancel and Enter's OK are ignored.
      if (wParam == ReadyButtonId) StartupDialogProc(dialog, message::Close, 0, 0);
      return 1;
    case message::Close:
      platform::EndDialog(dialog, 0);
      return 1;
    default:
      // Zero leaves the message to the dialog's default handling.
      return 0;
  }
}

}  // namespace snake

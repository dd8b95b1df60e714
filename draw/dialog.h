// The start-up dialog: template 37 as data and its dialog procedure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

struct DialogControl {
  const char* className;  // "BUTTON" or "STATIC"
  std::uint32_t style;
  std::int16_t x, y, width, height;  // dialog units
  std::uint16_t id;                  // 0xFFFF for none
  const char* text;
};

struct DialogTemplate {
  std::uint16_t resourceId;
  std::uint16_t language;
  std::uint32_t style;
  std::uint32_t exStyle;
  std::int16_t x, y, width, height;  // dialog units
  const char* caption;
  const char* fontName;
  std::uint16_t pointSize;
  const DialogControl* controls;
  std::uint16_t controlCount;
};

// A control the dialog procedure adds at run time, in pixels of the dialog's client area.
struct RuntimeControl {
  std::uint32_t exStyle;
  std::uint32_t style;
  std::int32_t x, y, width, height;
  const char* file;
  platform::ImageType imageType;
};

// Window and control styles as the window system numbers them.
namespace style {
constexpr std::uint32_t Popup = 0x80000000u;
constexpr std::uint32_t Visible = 0x10000000u;
constexpr std::uint32_t Caption = 0x00C00000u;
constexpr std::uint32_t SysMenu = 0x00080000u;
constexpr std::uint32_t MinimizeBox = 0x00020000u;
constexpr std::uint32_t Child = 0x40000000u;
constexpr std::uint32_t ModalFrame = 0x80u;
constexpr std::uint32_t Center = 0x800u;
constexpr std::uint32_t SetFont = 0x40u;
constexpr std::uint32_t PushButton = 0x0u;
constexpr std::uint32_t GroupBox = 0x7u;
constexpr std::uint32_t StaticLeft = 0x0u;
constexpr std::uint32_t StaticIcon = 0x3u;
constexpr std::uint32_t StaticBitmap = 0xEu;
constexpr std::uint32_t ExStaticEdge = 0x20000u;
}  // namespace style

constexpr std::uint16_t StartupDialogId = 37;
constexpr std::uint16_t DialogLanguage = 1034;  // 0x040A
constexpr std::uint16_t ReadyButtonId = 103;

// The caption of the start-up dialog and of the main window.
extern const char* const GameCaption;
extern const DialogTemplate StartupDialog;
extern const RuntimeControl PictureControl;
extern const RuntimeControl IconControl;

std::intptr_t StartupDialogProc(platform::Handle dialog, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace snake

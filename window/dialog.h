// The start-up dialog: template 37 as data and its dialog procedure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

// A control the dialog procedure adds at run time, in pixels of the dialog's client area.
struct RuntimeControl {
  std::uint32_t exStyle;
  std::uint32_t style;
  std::int32_t x, y, width, height;
  const char* file;
  platform::ImageType imageType;
};

constexpr std::uint16_t StartupDialogId = 37;
constexpr std::uint16_t DialogLanguage = 1034;  // 0x040A
constexpr std::uint16_t ReadyButtonId = 103;

// The caption of the start-up dialog and of the main window.
extern const char* const GameCaption;
extern const platform::DialogTemplate StartupDialog;
extern const RuntimeControl PictureControl;
extern const RuntimeControl IconControl;

std::intptr_t StartupDialogProc(platform::Handle dialog, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace snake

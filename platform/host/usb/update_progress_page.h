// The firmware-update framework's progress page: what ShowProgress draws while a device is
// updated. The page goes to the graphics output (text in the platform's bitmap font when
// one is published, and a percent bar) and to the text console (the same lines and a bar
// of '#').
#pragma once
#include <string>

#include "platform/host/platform.h"

namespace host {

struct UpdateProgressPage {
  std::u16string title;   // strings of the caller's package list; empty ones are left out
  std::u16string device;
  std::u16string line;
  std::u16string note;
  std::u16string currentVersion;
  std::u16string newVersion;
  UINTN percent = 0;  // above 100 is drawn as 100
};

constexpr const char16_t* kUpdatePageHeading = u"Firmware Update";

// Where the percent bar lies on a screen of the given size (the page is centred).
struct UpdateBarBox {
  UINT32 x, y, width, height;
};
UpdateBarBox UpdateProgressBarBox(UINT32 screenWidth, UINT32 screenHeight);

// Redraws the whole page on the graphics output and the text console found on `platform`.
void DrawUpdateProgressPage(Platform& platform, const UpdateProgressPage& page);

}  // namespace host

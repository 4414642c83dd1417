// The host platform the screen benchmarks run on: consoles, the graphics output at
// 1024 x 768, the UI assets driver serving the product's font and pictures, and the setup
// screen built with four tabs. A form's pages of text lines stand ready for the content area.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/platform.h"
#include "setup_ui/core/screen.h"

namespace screenbench {

constexpr UINT32 kScreenWidth = 1024;
constexpr UINT32 kScreenHeight = 768;
constexpr size_t kScreenBytes = size_t{kScreenWidth} * kScreenHeight * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);

// A form's visual and hit pages as the form layout leaves them: one statement line of
// rendered text every kLineHeight rows (the third one selected, on its highlight), each
// line's rows holding its hit code. Taller than the content area, so the scroll column shows.
class FormPages {
 public:
  static constexpr UINT32 kLineHeight = 40;
  static constexpr UINT32 kLines = 24;

  FormPages();  // needs the built screen (statement colours) and the font
  UI_FORM_VIEW View() { return {&visual_, &hits_, nullptr, nullptr, 0, 2}; }
  UINT32 Height() const { return visual_.Height; }

 private:
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> visualPixels_, hitPixels_;
  UI_BITMAP visual_{}, hits_{};
};

// Owns the platform and the driver state for the program's lifetime; one at a time.
class ScreenBench {
 public:
  ScreenBench();  // throws std::runtime_error saying what could not be set up
  ~ScreenBench();
  ScreenBench(const ScreenBench&) = delete;
  ScreenBench& operator=(const ScreenBench&) = delete;

  // The form sets of the four tabs.
  static VOID* FormSet(UINT32 index);
  // The display's pixels, for checking what a present showed.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> DisplayPixels() const;

 private:
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
  UI_SCREEN_SOURCES sources_{};
};

}  // namespace screenbench

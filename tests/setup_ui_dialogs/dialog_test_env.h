// The host platform the dialog tests run on: consoles, graphics output, the product font
// and pictures, pointer devices, and scripted input that starts after a dialog emptied the
// keyboard queue. Virtual time makes countdowns instant.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/input/scripted_input.h"
#include "platform/host/platform.h"
#include "platform/host/pointer/pointer_devices.h"
#include "velk/setup_ui_dialog.h"

namespace dialogtest {

// One Blt call as the display received it, and its answer.
struct BltCall {
  UINTN x, y, width, height;
  EFI_STATUS status;
};

struct TestPlatform {
  host::Platform* platform;
  host::Consoles* consoles;
  host::Graphics* graphics;
  host::PointerDevices* pointers;
  std::vector<BltCall> blts;  // buffer-to-video calls since the test began
};
TestPlatform& Env();

// Owns the records of a dialog call: text lines, choices, and the NULL-terminated lists.
class Items {
 public:
  UI_TEXT_LINE** Lines(std::vector<std::u16string> texts, UINT32 colour = 0);
  UI_CHOICE** Choices(std::vector<std::u16string> texts, UINT64 firstValue = 100);

 private:
  std::vector<std::unique_ptr<std::u16string>> strings_;
  std::vector<std::unique_ptr<UI_TEXT_LINE>> lines_;
  std::vector<std::unique_ptr<UI_CHOICE>> choices_;
  std::vector<std::unique_ptr<std::vector<void*>>> lists_;
  CHAR16* Keep(const std::u16string& text);
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Input that arrives while the next dialog runs (the script's first item is due one
  // step after now, after the dialog has emptied the queue).
  void Script(const std::string& script);
  // Virtual seconds since the last Script call.
  double SecondsSinceScript() const;
  // The display's pixel as 0xRRGGBB.
  UINT32 ScreenPixel(UINT32 x, UINT32 y) const;
  // The whole display at once, for tests that look at many pixels.
  struct Frame {
    UINT32 width;
    std::vector<UINT32> pixels;  // 0xRRGGBB, row by row
    UINT32 At(UINT32 x, UINT32 y) const { return pixels.at(size_t{y} * width + x); }
  };
  Frame Screen() const;
  // Saves the display as NAME.png in the test's build directory.
  void SaveScreenshot(const std::string& name) const;
  std::vector<std::string> TextLines() const;
  void UseTextMode();
  size_t OutstandingPool() const;
  // Blt calls that covered the whole screen.
  size_t FullScreenBlts() const;
  // Expects every Blt since the test began to lie inside the display and to have succeeded.
  void ExpectBltsInsideTheDisplay() const;

  Items items_;
  std::unique_ptr<host::ScriptedInput> input_;
  UINT64 scriptStart_ = 0;
};

}  // namespace dialogtest

// The platform's pointing devices: a mouse (EFI_SIMPLE_POINTER_PROTOCOL) and a touch screen
// (EFI_ABSOLUTE_POINTER_PROTOCOL), each on its own handle with a device path. They take
// scripted and window input in screen pixels and report it in device units.
#pragma once
#include <memory>
#include <vector>

#include "platform/host/input/pointer_sink.h"
#include "platform/host/platform.h"
#include "platform/host/pointer/absolute_pointer.h"
#include "platform/host/pointer/relative_pointer.h"

namespace host {

struct PointerOptions {
  bool mouse = true;
  UINT64 mouseResolutionX = 8;  // counts per millimetre; 8 makes one count one pixel
  UINT64 mouseResolutionY = 8;
  bool touch = true;
  AbsoluteRange touchRange;
};

class PointerDevices : public PointerSink {
 public:
  static constexpr UINT64 kFollowingMove = 50 * 10'000;  // 50 ms

  // Throws std::runtime_error (or std::invalid_argument for a bad touch range).
  PointerDevices(Platform& platform, const PointerOptions& options);
  ~PointerDevices() override;  // takes the devices off their handles; destroy before the Platform
  PointerDevices(const PointerDevices&) = delete;
  PointerDevices& operator=(const PointerDevices&) = delete;

  RelativePointer* Mouse() { return mouse_.get(); }
  AbsolutePointer* TouchScreen() { return touch_.get(); }
  EFI_HANDLE MouseHandle() const { return mouseHandle_; }
  EFI_HANDLE TouchHandle() const { return touchHandle_; }

  // Mouse input, sent as relative motion. A reader keeps its own pointer position (the setup
  // UI puts it at the screen centre when it starts), so an absolute move first pushes the
  // pointer into the top-left corner and then moves it by (x, y); moves that follow within
  // kFollowingMove (a window's stream of motion), and all moves while a button is held (a
  // drag), go relative from the position tracked here (clamped to the screen).
  void MoveTo(INT32 x, INT32 y) override;
  void MoveBy(INT32 dx, INT32 dy) override;
  void SetButton(PointerButton button, bool pressed) override;
  // Touch input: the pixel is scaled into the device range so that x * width / range gives
  // it back.
  void Touch(INT32 x, INT32 y, bool down) override;

 private:
  struct ScreenSize {
    UINT32 width, height;
  };
  ScreenSize Screen() const;  // of the graphics output, 1024 x 768 without one
  void Uninstall();

  Platform& platform_;
  std::unique_ptr<RelativePointer> mouse_;
  std::unique_ptr<AbsolutePointer> touch_;
  std::vector<UINT8> mousePath_, touchPath_;
  EFI_HANDLE mouseHandle_ = nullptr, touchHandle_ = nullptr;
  INT64 mouseX_ = 0, mouseY_ = 0;
  bool tracked_ = false;  // mouseX_, mouseY_ are where the reader's pointer is
  UINT64 lastMoveTo_ = 0;  // platform clock
  bool leftHeld_ = false, rightHeld_ = false;
};

std::unique_ptr<PointerDevices> InstallPointerDevices(Platform& platform, const PointerOptions& options = {});

}  // namespace host

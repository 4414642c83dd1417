#include "platform/host/pointer/pointer_devices.h"

#include <algorithm>
#include <stdexcept>

#include "uefi/protocol/graphics_output.h"
#include "platform/host/core/device_path_util.h"

namespace host {
namespace {

// Vendor-defined hardware device-path nodes name the two devices.
constexpr EFI_GUID kMouseDeviceGuid = {0x5a7f1c20, 0x3e4b, 0x4d61, {0x9b, 0x2e, 0x61, 0x0c, 0x4f, 0x8a, 0x11, 0x10}};
constexpr EFI_GUID kTouchDeviceGuid = {0x5a7f1c20, 0x3e4b, 0x4d61, {0x9b, 0x2e, 0x61, 0x0c, 0x4f, 0x8a, 0x11, 0x11}};
constexpr UINT32 kDefaultScreenWidth = 1024;
constexpr UINT32 kDefaultScreenHeight = 768;

// The device coordinate whose scaled pixel (raw * pixels / range, truncated) is `pixel`:
// the smallest one, but never 0, which a reader takes for "no position on this axis".
UINT64 DeviceCoordinate(INT64 pixel, UINT32 pixels, UINT64 range) {
  // Pixels outside the screen move to its nearest edge, which also keeps the unsigned arithmetic
  // below from seeing a negative value.
  const UINT64 p = static_cast<UINT64>(std::clamp<INT64>(pixel, 0, INT64{pixels} - 1));
  // Rounds up. Pixel 512 of 1024 with range 4095 gives 2048, and 2048 * 1024 / 4095 is 512 again.
  // The way back needs a range larger than the pixel count; otherwise one device step spans a
  // whole pixel or more.
  const UINT64 raw = (p * range + pixels - 1) / pixels;
  return std::max<UINT64>(raw, 1);
}

}  // namespace

PointerDevices::PointerDevices(Platform& platform, const PointerOptions& options) : platform_(platform) {
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  // Holds a reference to the platform, so the devices must not be read after it is gone.
  auto idle = [&platform] { platform.IdlePoll(); };
  try {
    if (options.mouse) {
      mouse_ = std::make_unique<RelativePointer>(bs, options.mouseResolutionX, options.mouseResolutionY);
      mouse_->onNothingToRead = idle;
      // Kept in a member because the handle refers to these bytes for as long as the protocol is
      // installed.
      mousePath_ = VendorDevicePath(kMouseDeviceGuid);
      if (EFI_ERROR(bs->InstallMultipleProtocolInterfaces(&mouseHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID,
                                                          mousePath_.data(), &EFI_SIMPLE_POINTER_PROTOCOL_GUID,
                                                          mouse_->Protocol(), nullptr)))
        throw std::runtime_error("cannot install the mouse");
    }
    if (options.touch) {
      touch_ = std::make_unique<AbsolutePointer>(bs, options.touchRange);
      touch_->onNothingToRead = idle;
      touchPath_ = VendorDevicePath(kTouchDeviceGuid);
      if (EFI_ERROR(bs->InstallMultipleProtocolInterfaces(&touchHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID,
                                                          touchPath_.data(), &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID,
                                                          touch_->Protocol(), nullptr)))
        throw std::runtime_error("cannot install the touch screen");
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so a mouse installed
    // before the touch screen failed has to be removed here.
    Uninstall();
    throw;
  }
}

PointerDevices::~PointerDevices() { Uninstall(); }

void PointerDevices::Uninstall() {
  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  // A null handle marks a device that was not installed, for which mouse_ may be null as well.
  if (mouseHandle_)
    bs->UninstallMultipleProtocolInterfaces(mouseHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, mousePath_.data(),
                                            &EFI_SIMPLE_POINTER_PROTOCOL_GUID, mouse_->Protocol(), nullptr);
  if (touchHandle_)
    bs->UninstallMultipleProtocolInterfaces(touchHandle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, touchPath_.data(),
                                            &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID, touch_->Protocol(), nullptr);
  mouseHandle_ = touchHandle_ = nullptr;
}

PointerDevices::ScreenSize PointerDevices::Screen() const {
  VOID* interface = nullptr;
  if (!EFI_ERROR(platform_.BootServices()->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &interface))) {
    const auto* gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(interface);
    // A zero resolution counts as no screen, so callers can divide by the size and clamp to size -
    // 1.
    if (gop->Mode && gop->Mode->Info && gop->Mode->Info->HorizontalResolution && gop->Mode->Info->VerticalResolution)
      return {gop->Mode->Info->HorizontalResolution, gop->Mode->Info->VerticalResolution};
  }
  return {kDefaultScreenWidth, kDefaultScreenHeight};
}

void PointerDevices::MoveTo(INT32 x, INT32 y) {
  if (!mouse_) return;
  const UINT64 now = platform_.Now();
  const bool following = tracked_ && now - lastMoveTo_ < kFollowingMove;
  lastMoveTo_ = now;
  if (following || leftHeld_ || rightHeld_) {
    MoveBy(static_cast<INT32>(x - mouseX_), static_cast<INT32>(y - mouseY_));
    return;
  }
  const ScreenSize screen = Screen();
  mouse_->MoveIntoCorner(2 * INT64{std::max(screen.width, screen.height)});
  mouseX_ = mouseY_ = 0;
  tracked_ = true;
  MoveBy(x, y);
}

void PointerDevices::MoveBy(INT32 dx, INT32 dy) {
  if (!mouse_) return;
  const ScreenSize screen = Screen();
  const INT64 x = std::clamp<INT64>(mouseX_ + dx, 0, INT64{screen.width} - 1);
  const INT64 y = std::clamp<INT64>(mouseY_ + dy, 0, INT64{screen.height} - 1);
  // Sends the motion left after clamping. At x 1000 on a 1024 pixel screen, a move by 50 ends at
  // 1023 and sends 23; sending 50 would let the device's motion and the tracked position drift
  // apart.
  mouse_->MoveBy(static_cast<INT32>(x - mouseX_), static_cast<INT32>(y - mouseY_));
  mouseX_ = x;
  mouseY_ = y;
}

void PointerDevices::SetButton(PointerButton button, bool pressed) {
  (button == PointerButton::Left ? leftHeld_ : rightHeld_) = pressed;
  if (mouse_) mouse_->SetButton(button, pressed);
}

void PointerDevices::Touch(INT32 x, INT32 y, bool down) {
  if (!touch_) return;
  tracked_ = false;  // a touch puts the reader's pointer where the finger is
  const ScreenSize screen = Screen();
  const EFI_ABSOLUTE_POINTER_MODE& mode = touch_->Mode();
  touch_->Report(DeviceCoordinate(x, screen.width, mode.AbsoluteMaxX - mode.AbsoluteMinX),
                 DeviceCoordinate(y, screen.height, mode.AbsoluteMaxY - mode.AbsoluteMinY),
                 down ? EFI_ABSP_TouchActive : 0);
}

// The caller owns the result, and destroying it removes the devices from the platform.
std::unique_ptr<PointerDevices> InstallPointerDevices(Platform& platform, const PointerOptions& options) {
  return std::make_unique<PointerDevices>(platform, options);
}

}  // namespace host

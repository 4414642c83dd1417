// A touch screen behind EFI_ABSOLUTE_POINTER_PROTOCOL: positions in the device's own range,
// the touch contact (and, where supported, the alternate contact) in ActiveButtons. Each
// change of contact is its own report, so a tap between two reads still shows as a tap.
#pragma once
#include <deque>
#include <functional>

#include "uefi/protocol/absolute_pointer.h"
#include "uefi/uefi.h"

namespace host {

struct AbsoluteRange {
  UINT64 minX = 0, minY = 0;
  UINT64 maxX = 4095, maxY = 4095;
  bool supportsAltActive = false;
};

class AbsolutePointer {
 public:
  // Throws std::invalid_argument for an empty range, std::runtime_error when the
  // WaitForInput event cannot be created.
  AbsolutePointer(EFI_BOOT_SERVICES* bootServices, const AbsoluteRange& range);
  ~AbsolutePointer();
  AbsolutePointer(const AbsolutePointer&) = delete;
  AbsolutePointer& operator=(const AbsolutePointer&) = delete;

  EFI_ABSOLUTE_POINTER_PROTOCOL* Protocol() { return &holder_.protocol; }
  const EFI_ABSOLUTE_POINTER_MODE& Mode() const { return mode_; }

  // A contact at device coordinates (clamped to the range); `activeButtons` holds
  // EFI_ABSP_TouchActive and EFI_ABS_AltActive.
  void Report(UINT64 x, UINT64 y, UINT32 activeButtons);

  // Called when a read finds nothing, so that a polling caller lets the clock move on.
  std::function<void()> onNothingToRead;

 private:
  struct Holder {
    EFI_ABSOLUTE_POINTER_PROTOCOL protocol;
    AbsolutePointer* owner;
  };

  static AbsolutePointer* From(EFI_ABSOLUTE_POINTER_PROTOCOL* This);
  static EFI_STATUS EFIAPI Reset(EFI_ABSOLUTE_POINTER_PROTOCOL* This, BOOLEAN ExtendedVerification);
  static EFI_STATUS EFIAPI GetState(EFI_ABSOLUTE_POINTER_PROTOCOL* This, EFI_ABSOLUTE_POINTER_STATE* State);
  static VOID EFIAPI WaitNotify(EFI_EVENT Event, VOID* Context);

  EFI_BOOT_SERVICES* bootServices_;
  EFI_ABSOLUTE_POINTER_MODE mode_{};
  Holder holder_;
  std::deque<EFI_ABSOLUTE_POINTER_STATE> reports_;
};

}  // namespace host

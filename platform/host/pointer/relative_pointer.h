// A mouse behind EFI_SIMPLE_POINTER_PROTOCOL. Movement arrives in screen pixels and leaves
// as counts at the device's resolution (counts per millimetre), chosen so that a reader
// scaling by eight pixels per millimetre sees the pixels that were sent. Every button change
// is its own report, so a press and release between two reads still show as a click.
#pragma once
#include <deque>
#include <functional>

#include "platform/host/input/pointer_sink.h"
#include "uefi/protocol/simple_pointer.h"
#include "uefi/uefi.h"

namespace host {

// Pixels of movement per millimetre a reader of the mouse assumes.
constexpr INT64 kPointerPixelsPerMillimetre = 8;

class RelativePointer {
 public:
  // Throws std::runtime_error when the WaitForInput event cannot be created.
  RelativePointer(EFI_BOOT_SERVICES* bootServices, UINT64 resolutionX, UINT64 resolutionY);
  ~RelativePointer();
  RelativePointer(const RelativePointer&) = delete;
  RelativePointer& operator=(const RelativePointer&) = delete;

  EFI_SIMPLE_POINTER_PROTOCOL* Protocol() { return &holder_.protocol; }

  void MoveBy(INT32 dx, INT32 dy);
  void SetButton(PointerButton button, bool pressed);
  // A report of its own that moves `reach` pixels up and to the left: far enough for a reader
  // that keeps its pointer on the screen to put it in the top-left corner, wherever it was.
  // Movement queued since the last button change is dropped: the corner overrides it.
  void MoveIntoCorner(INT64 reach);

  // Called when a read finds nothing, so that a polling caller lets the clock move on.
  std::function<void()> onNothingToRead;

 private:
  struct Holder {
    EFI_SIMPLE_POINTER_PROTOCOL protocol;
    RelativePointer* owner;
  };
  struct Report {
    INT64 dx = 0, dy = 0;  // pixels
    bool left = false, right = false;
    enum class Kind : UINT8 { Buttons, Move, Corner } kind = Kind::Buttons;
  };

  static RelativePointer* From(EFI_SIMPLE_POINTER_PROTOCOL* This);
  static INT32 CountsFor(INT64 pixels, UINT64 resolution, INT64& leftover);
  bool HasInput() const { return !reports_.empty(); }

  static EFI_STATUS EFIAPI Reset(EFI_SIMPLE_POINTER_PROTOCOL* This, BOOLEAN ExtendedVerification);
  static EFI_STATUS EFIAPI GetState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State);
  static VOID EFIAPI WaitNotify(EFI_EVENT Event, VOID* Context);

  EFI_BOOT_SERVICES* bootServices_;
  EFI_SIMPLE_POINTER_MODE mode_{};
  Holder holder_;
  std::deque<Report> reports_;
  bool left_ = false, right_ = false;  // buttons as they are now
  INT64 leftoverX_ = 0, leftoverY_ = 0;  // pixels no whole count could carry yet
};

}  // namespace host

// Where scripted pointer and touch input goes: the pointer devices (simple and absolute
// pointer protocols) implement this. Coordinates are screen pixels.
#pragma once
#include "uefi/base.h"

namespace host {

enum class PointerButton : UINT8 { Left, Right };

class PointerSink {
 public:
  virtual ~PointerSink() = default;
  virtual void MoveTo(INT32 x, INT32 y) = 0;      // absolute position
  virtual void MoveBy(INT32 dx, INT32 dy) = 0;    // relative motion
  virtual void SetButton(PointerButton button, bool pressed) = 0;
  virtual void Touch(INT32 x, INT32 y, bool down) = 0;  // a finger on the touch screen
};

}  // namespace host

#include "platform/host/input/input_recorder.h"

#include <stdexcept>

namespace host {

InputRecorder::InputRecorder(const std::filesystem::path& file, Platform& platform, UINT64 startTime,
                             PointerSink* pointer)
    : out_(file), platform_(platform), startTime_(startTime), pointer_(pointer) {
  if (!out_) throw std::runtime_error("--record " + file.string() + ": cannot be written");
  out_ << "# A recorded session: replay it with --keys @" << file.filename().string() << "\n";
}

void InputRecorder::Write(const InputEvent& event) {
  const std::string item = ScriptItem(event);
  if (item.empty()) {
    out_ << "# a key no script item carries was left out\n";
    return;
  }
  // Microseconds keep the waits exact enough for the replay to see the same frames.
  const UINT64 now = (platform_.Now() - startTime_) / 10;
  const UINT64 wait = now - lastMicroseconds_;
  lastMicroseconds_ = now;
  if (wait % 1000 == 0)
    out_ << "wait " << wait / 1000 << "ms " << item << "\n";
  else
    out_ << "wait " << wait << "us " << item << "\n";
  out_.flush();  // a session that ends in a crash keeps what led to it
}

void InputRecorder::Key(const EFI_KEY_DATA& key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key.Key;
  Write(e);
}

void InputRecorder::MoveTo(INT32 x, INT32 y) {
  InputEvent e;
  e.kind = InputEvent::Kind::MoveTo;
  e.x = x;
  e.y = y;
  Write(e);
  if (pointer_) pointer_->MoveTo(x, y);
}

void InputRecorder::MoveBy(INT32 dx, INT32 dy) {
  InputEvent e;
  e.kind = InputEvent::Kind::MoveBy;
  e.x = dx;
  e.y = dy;
  Write(e);
  if (pointer_) pointer_->MoveBy(dx, dy);
}

void InputRecorder::SetButton(PointerButton button, bool pressed) {
  InputEvent e;
  e.kind = InputEvent::Kind::Button;
  e.button = button;
  e.pressed = pressed;
  Write(e);
  if (pointer_) pointer_->SetButton(button, pressed);
}

void InputRecorder::Touch(INT32 x, INT32 y, bool down) {
  InputEvent e;
  e.kind = InputEvent::Kind::Touch;
  e.x = x;
  e.y = y;
  e.pressed = down;
  Write(e);
  if (pointer_) pointer_->Touch(x, y, down);
}

}  // namespace host

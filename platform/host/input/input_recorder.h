// Writes the input of a run as an input script: each key, pointer move, button and touch
// as the firmware receives it, with the wait before it, so that `--keys @FILE` plays the
// same session again on virtual time. Keys come through the console's key queue, pointer
// input through this object standing in front of the pointer devices.
#pragma once
#include <filesystem>
#include <fstream>

#include "platform/host/console/key_queue.h"
#include "platform/host/input/input_script.h"
#include "platform/host/input/pointer_sink.h"
#include "platform/host/platform.h"

namespace host {

class InputRecorder : public PointerSink {
 public:
  // Times count from StartTime (platform clock), as a script's do. Throws
  // std::runtime_error when File cannot be written.
  InputRecorder(const std::filesystem::path& file, Platform& platform, UINT64 startTime, PointerSink* pointer);

  void Key(const EFI_KEY_DATA& key);
  void MoveTo(INT32 x, INT32 y) override;
  void MoveBy(INT32 dx, INT32 dy) override;
  void SetButton(PointerButton button, bool pressed) override;
  void Touch(INT32 x, INT32 y, bool down) override;

 private:
  void Write(const InputEvent& event);

  std::ofstream out_;
  Platform& platform_;
  UINT64 startTime_;
  UINT64 lastMicroseconds_ = 0;
  PointerSink* pointer_;
};

}  // namespace host

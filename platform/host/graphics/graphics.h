// The platform's display: EFI_GRAPHICS_OUTPUT_PROTOCOL on the console-output handle, with
// screenshots, frame dumps and, when asked for, a live window.
#pragma once
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/host/console/key_queue.h"
#include "platform/host/graphics/frame_recorder.h"
#include "platform/host/graphics/graphics_output.h"
#include "platform/host/graphics/window.h"
#include "platform/host/input/pointer_sink.h"
#include "platform/host/platform.h"

namespace host {

struct GraphicsOptions {
  // The mode the display starts in; a resolution that is not a standard one becomes an
  // extra mode after them.
  Resolution startMode{1024, 768};
  std::filesystem::path framesDir;  // frame dumps go here; empty: none
  UINT64 frameIntervalMs = 100;     // at most one frame dump per this much virtual time
  bool window = false;              // show a window (InstallGraphics throws when none can open)
  KeyQueue* windowKeys = nullptr;       // where the window's keys go
  PointerSink* windowPointer = nullptr;  // where the window's mouse and touch input goes
};

class Graphics {
 public:
  // Throws std::runtime_error (std::invalid_argument for a start mode without pixels).
  Graphics(Platform& platform, const GraphicsOptions& options);
  ~Graphics();  // takes the protocol off its handle; destroy before the Platform
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  GraphicsOutput& Output() { return output_; }
  EFI_HANDLE Handle() const { return handle_; }
  bool HasWindow() const { return window_ != nullptr; }
  const FrameRecorder* Frames() const { return frames_.get(); }

  // Writes the current frame as a PNG; throws std::runtime_error when it cannot.
  void SaveScreenshot(const std::filesystem::path& path) const;

 private:
  Platform& platform_;
  GraphicsOutput output_;
  EFI_HANDLE handle_ = nullptr;
  std::unique_ptr<FrameRecorder> frames_;
  std::unique_ptr<Window> window_;
};

std::unique_ptr<Graphics> InstallGraphics(Platform& platform, const GraphicsOptions& options = {});

// The screenshot of the display installed last (and still alive); throws std::runtime_error
// when there is none or the file cannot be written.
void SaveScreenshot(const std::filesystem::path& path);

}  // namespace host

// Frame dumps: whenever the graphics output changed, a PNG of the frame is written to a
// directory, at most one per interval of virtual time. As an idle source it is due only
// while a change is unwritten, so a firmware that waits for input gets its frame written
// before the clock moves on to the input.
#pragma once
#include <filesystem>

#include "platform/host/graphics/graphics_output.h"
#include "platform/host/platform.h"

namespace host {

class FrameRecorder : public IdleSource {
 public:
  // Creates `directory` if needed; throws std::runtime_error when it cannot.
  FrameRecorder(const GraphicsOutput& output, std::filesystem::path directory, UINT64 minInterval);
  ~FrameRecorder() override;  // writes a change still pending

  std::optional<UINT64> NextDueTime() override;
  void Pump(UINT64 now) override;

  size_t FramesWritten() const { return framesWritten_; }
  bool Failed() const { return failed_; }

 private:
  void WriteFrame(UINT64 now);

  const GraphicsOutput& output_;
  std::filesystem::path directory_;
  UINT64 minInterval_;
  UINT64 writtenGeneration_ = 0;
  std::optional<UINT64> lastWrite_;
  UINT64 lastNow_ = 0;
  size_t framesWritten_ = 0;
  bool failed_ = false;  // a write failed; recording has stopped
};

}  // namespace host

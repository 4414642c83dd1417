/*
 * Writes numbered PNG files of a graphics output when its generation counter differs from the one
 * last written. NextDueTime tells the platform when a dump is due, Pump performs it, and the
 * destructor writes a change still waiting. After a failed write in Pump, failed_ turns all three
 * into no-ops.
 */
#include "platform/host/graphics/frame_recorder.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "platform/host/graphics/png_writer.h"

namespace host {

FrameRecorder::FrameRecorder(const GraphicsOutput& output, std::filesystem::path directory, UINT64 minInterval)
    : output_(output), directory_(std::move(directory)), minInterval_(minInterval) {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  // The directory test decides, not the error code, so a directory that already exists is fine.
  if (!std::filesystem::is_directory(directory_))
    throw std::runtime_error("frame dumps: cannot create the directory " + directory_.string());
}

FrameRecorder::~FrameRecorder() {
  if (failed_ || output_.Generation() == writtenGeneration_) return;
  try {
    // Uses the time of the last Pump; an exception must not leave a destructor.
    WriteFrame(lastNow_);
  } catch (const std::exception& e) {
    std::cerr << "frame dumps: " << e.what() << "\n";
  }
}

std::optional<UINT64> FrameRecorder::NextDueTime() {
  if (failed_ || output_.Generation() == writtenGeneration_) return std::nullopt;
  // Before the first frame the answer is 0, due at once.
  return lastWrite_ ? *lastWrite_ + minInterval_ : 0;
}

void FrameRecorder::Pump(UINT64 now) {
  lastNow_ = now;
  // The interval is not checked here; spacing relies on the caller honouring NextDueTime.
  if (failed_ || output_.Generation() == writtenGeneration_) return;
  // A frame that cannot be written must not end the boot: say so once and stop dumping.
  try {
    WriteFrame(now);
  } catch (const std::exception& e) {
    std::cerr << "frame dumps: " << e.what() << "; no further frames are written\n";
    failed_ = true;
  }
}

void FrameRecorder::WriteFrame(UINT64 now) {
  const Resolution size = output_.Current();
  char name[64];
  // Time is in 100 ns units: a first frame at 1,234,000 becomes frame-000001-000000123ms.png.
  std::snprintf(name, sizeof(name), "frame-%06zu-%09llums.png", framesWritten_ + 1,
                static_cast<unsigned long long>(now / 10'000));
  writtenGeneration_ = output_.Generation();
  lastWrite_ = now;
  WritePng(directory_ / name, output_.Pixels(), size.width, size.height);
  ++framesWritten_;
}

}  // namespace host

#include "platform/host/graphics/graphics.h"

#include <algorithm>
#include <stdexcept>

#include "platform/host/graphics/png_writer.h"

namespace host {
namespace {

Graphics* gInstalled = nullptr;

std::vector<Resolution> ModesWith(const Resolution& start) {
  std::vector<Resolution> modes = StandardResolutions();
  // Appending keeps the standard mode numbers unchanged.
  if (std::find(modes.begin(), modes.end(), start) == modes.end()) modes.push_back(start);
  return modes;
}

// The start mode's number in ModesWith(start): its standard place, or the extra mode last.
UINT32 StartModeNumber(const Resolution& start) {
  const std::vector<Resolution>& modes = StandardResolutions();
  // For a resolution not in the list, find returns the end, so the distance is the list's length,
  // the index where ModesWith appends it: 640x480 gives 5, while 1024x768 gives 1.
  return static_cast<UINT32>(std::find(modes.begin(), modes.end(), start) - modes.begin());
}

}  // namespace

Graphics::Graphics(Platform& platform, const GraphicsOptions& options)
    : platform_(platform),
      output_(platform.BootServices(), ModesWith(options.startMode), StartModeNumber(options.startMode)) {
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  handle_ = platform.SystemTable()->ConsoleOutHandle;  // null: a handle of its own
  if (EFI_ERROR(bs->InstallProtocolInterface(&handle_, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                             output_.Protocol())))
    throw std::runtime_error("cannot install the graphics output");
  try {
    if (!options.framesDir.empty()) {
      frames_ = std::make_unique<FrameRecorder>(output_, options.framesDir, options.frameIntervalMs * 10'000);
      platform.AddIdleSource(frames_.get());
    }
    if (options.window)
      window_ = Window::Open(platform, output_, handle_, options.windowKeys, options.windowPointer);
  } catch (...) {
    if (frames_) platform.RemoveIdleSource(frames_.get());
    bs->UninstallProtocolInterface(handle_, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, output_.Protocol());
    throw;
  }
  gInstalled = this;
}

Graphics::~Graphics() {
  // An older display that is destroyed must not unregister a newer one.
  if (gInstalled == this) gInstalled = nullptr;
  window_.reset();
  // Unregistered before it is destroyed, so the platform cannot pump a dead recorder.
  if (frames_) platform_.RemoveIdleSource(frames_.get());
  frames_.reset();  // writes the last change
  platform_.BootServices()->UninstallProtocolInterface(handle_, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID,
                                                       output_.Protocol());
}

void Graphics::SaveScreenshot(const std::filesystem::path& path) const {
  const Resolution size = output_.Current();
  WritePng(path, output_.Pixels(), size.width, size.height);
}

std::unique_ptr<Graphics> InstallGraphics(Platform& platform, const GraphicsOptions& options) {
  return std::make_unique<Graphics>(platform, options);
}

void SaveScreenshot(const std::filesystem::path& path) {
  if (!gInstalled) throw std::runtime_error("screenshot " + path.string() + ": no graphics output is installed");
  gInstalled->SaveScreenshot(path);
}

}  // namespace host

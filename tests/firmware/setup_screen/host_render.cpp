// Renders the fixed setup screen on the host platform, with the pictures and font of the
// UiAssetsDxe driver image, and saves the display as a PNG: the reference the firmware's
// capture of the same screen is compared with.
//
//   setup_screen_host_render <UiAssetsDxe.so> <output.png>
#include <exception>
#include <iostream>

#include "lib/globals.h"
#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/platform.h"
#include "tests/firmware/setup_screen/fixed_setup_screen.h"

namespace {

int Render(const std::filesystem::path& assetsDriver, const std::filesystem::path& output) {
  host::Platform platform;
  auto consoles = host::InstallConsoles(platform);
  // Another mode than the screen's, as in firmware: the UI switches to 1024 x 768 itself.
  auto graphics = host::InstallGraphics(platform, {.startMode = {800, 600}});
  VelkLibInit(platform.FirmwareImageHandle(), platform.SystemTable());
  const EFI_STATUS loaded = platform.LoadAndStartDriver(assetsDriver);
  if (EFI_ERROR(loaded)) {
    std::cerr << "cannot start " << assetsDriver << ": status 0x" << std::hex << loaded << "\n";
    return 1;
  }
  const EFI_STATUS drawn = DrawFixedSetupScreen();
  const host::Resolution mode = graphics->Output().Current();
  if (EFI_ERROR(drawn) || mode.width != 1024 || mode.height != 768) {
    std::cerr << "the setup screen was not drawn: status 0x" << std::hex << drawn << std::dec << ", display "
              << mode.width << " x " << mode.height << "\n";
    FreeFixedSetupScreen();
    return 1;
  }
  if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path());
  graphics->SaveScreenshot(output);
  FreeFixedSetupScreen();
  std::cout << "host render: " << output.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <UiAssetsDxe.so> <output.png>\n";
    return 2;
  }
  try {
    return Render(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "host render failed: " << error.what() << "\n";
    return 1;
  }
}

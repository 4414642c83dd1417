// Scenario "setup_screen": the UI's screen code draws the fixed setup screen on the
// firmware's own graphics output, with the pictures and font of UiAssetsDxe.efi loaded from
// the application's volume; the runner captures it and compares it with the host's render.
#include "lib/globals.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "tests/firmware/app/screenshot.h"
#include "tests/firmware/setup_screen/fixed_setup_screen.h"
#include "uefi/protocol/graphics_output.h"

namespace {

constexpr UINTN kScreenshotTimeoutSeconds = 30;

bool StartAssetsDriver(CheckList& Check) {
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = LoadDriverFromOwnVolume(u"\\velk\\UiAssetsDxe.efi", &image);
  HarnessLog("LoadImage: %r", status);
  if (!Check(!EFI_ERROR(status), "UiAssetsDxe loads")) return false;
  status = StartDriver(image);
  HarnessLog("StartImage: %r", status);
  return Check(status == EFI_SUCCESS, "UiAssetsDxe's entry returns success");
}

// Logs the mode of the graphics output the UI draws on, the one on the console-output
// handle, and returns it (NULL when there is none).
const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* LogDisplayMode(const CHAR8* When) {
  VOID* found = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(gST->ConsoleOutHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &found))) {
    HarnessLog("display %a: no graphics output on the console", When);
    return nullptr;
  }
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(found)->Mode->Info;
  HarnessLog("display %a: %d x %d", When, static_cast<int>(info->HorizontalResolution),
             static_cast<int>(info->VerticalResolution));
  return info;
}

}  // namespace

void RunSetupScreenScenario(CheckList& Check) {
  if (!StartAssetsDriver(Check)) return;
  LogDisplayMode("before");
  const EFI_STATUS status = DrawFixedSetupScreen();
  HarnessLog("setup screen: %r", status);
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* after = LogDisplayMode("after");
  if (Check(status == EFI_SUCCESS, "the setup screen is built and presented") &&
      Check(after != nullptr && after->HorizontalResolution == 1024 && after->VerticalResolution == 768,
            "the screen code switched the display to 1024 x 768"))
    Check(AwaitScreenshot("setup_screen", kScreenshotTimeoutSeconds) == EFI_SUCCESS, "the runner took the capture");
  FreeFixedSetupScreen();
}

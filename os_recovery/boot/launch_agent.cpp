// Starting the recovery agent: "\efi\boot\bootx64.efi" on the RAM-disk partition becomes a
// boot option of its own, booted on the largest graphics mode and a cleared console.
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/boot/boot_option.h"
#include "os_recovery/boot/boot_permission.h"
#include "os_recovery/boot/launch.h"
#include "os_recovery/run/recovery_steps.h"
#include "velk/recovery_network.h"

namespace {

constexpr CHAR16 kAgentFile[] = u"\\efi\\boot\\bootx64.efi";
constexpr UINT8 kLogErrorAgentOptionNotBuilt = 5;

VOID ClearConsole() {
  if (gST->ConOut != nullptr) gST->ConOut->ClearScreen(gST->ConOut);
}

VOID UseLargestGraphicsMode() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* graphics = nullptr;
  if (gST->ConsoleOutHandle == nullptr ||
      EFI_ERROR(gBS->HandleProtocol(gST->ConsoleOutHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID,
                                    reinterpret_cast<VOID**>(&graphics))) ||
      graphics == nullptr || graphics->Mode == nullptr)
    return;
  UINT32 mode;
  if (FindLargestGraphicsMode(graphics, &mode)) graphics->SetMode(graphics, mode);
}

VOID StartNetworkStackFor(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  if (!PathHasIpNode(Path)) return;
  NETWORK_STACK_START_PROTOCOL* stack = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&NETWORK_STACK_START_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&stack))) &&
      stack != nullptr)
    stack->Start();
}

}  // namespace

BOOLEAN FindLargestGraphicsMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* Graphics, UINT32* Mode) {
  BOOLEAN found = FALSE;
  UINT32 bestWidth = 0, bestHeight = 0;
  for (UINT32 mode = 0; mode < Graphics->Mode->MaxMode; ++mode) {
    UINTN infoSize = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(Graphics->QueryMode(Graphics, mode, &infoSize, &info)) || info == nullptr) continue;
    const UINT32 width = info->HorizontalResolution, height = info->VerticalResolution;
    FreePool(info);
    // Wider wins, then taller; on a full tie the first mode stays.
    if (!found || width > bestWidth || (width == bestWidth && height > bestHeight)) {
      found = TRUE;
      bestWidth = width;
      bestHeight = height;
      *Mode = mode;
    }
  }
  return found;
}

EFI_STATUS LaunchRecoveryAgent(EFI_HANDLE Partition) {
  EFI_STATUS status = EFI_INVALID_PARAMETER;
  BOOT_LOAD_OPTION option = {};
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path;
  if (Partition != nullptr && DevicePathFromHandle(Partition) != nullptr) {
    path.Reset(FileDevicePath(Partition, kAgentFile));
    status = path ? InitializeLoadOption(&option, LOAD_OPTION_NUMBER_NONE, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE,
                                         kAgentFile, path.Get(), nullptr, 0)
                  : EFI_OUT_OF_RESOURCES;
  }
  if (EFI_ERROR(status)) {
    SetRecoveryLogError(kLogErrorAgentOptionNotBuilt);
    return status;
  }

  UseLargestGraphicsMode();
  ClearConsole();
  StartNetworkStackFor(option.FilePath);
  ClearConsole();
  BootLoadOption(&option);
  ClearConsole();
  FreeLoadOption(&option);
  return EFI_SUCCESS;  // the run resets the platform whatever the agent did
}

// A small driver image that exercises the image services of the platform: entry, exit
// with data, staying resident, resets and exceptions that unwind through its frames.
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "tests/platform_core/drivers/probe_control.h"
#include "uefi/protocol/loaded_image.h"

namespace {

UINT32 mEntryCount;
// Only the address matters: install and uninstall must pass the same interface pointer.
UINT32 mResidentMarker;

// Recursion keeps real driver frames (with their own locals) between the callback and the entry.
__attribute__((noinline)) UINT32 CallThroughFrames(PROBE_CONTROL_PROTOCOL* control, UINT32 depth) {
  // Being volatile and added after the recursive call, it stops the compiler from folding the
  // frames into a loop. From depth 4 the sum is 12 + 9 + 6 + 3 + 0 = 30.
  volatile UINT32 local = depth * 3;
  if (depth == 0) {
    control->Callback();
    return local;
  }
  return CallThroughFrames(control, depth - 1) + local;
}

EFI_STATUS EFIAPI ProbeUnload(EFI_HANDLE ImageHandle) {
  return gBS->UninstallProtocolInterface(ImageHandle, &PROBE_RESIDENT_PROTOCOL_GUID, &mResidentMarker);
}

EFI_STATUS StayResident(EFI_HANDLE ImageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  EFI_STATUS status =
      gBS->HandleProtocol(ImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&image));
  if (status != EFI_SUCCESS) return status;
  // Set before the marker is installed, so the image can already be unloaded once the marker can
  // be found.
  image->Unload = ProbeUnload;
  // The install call takes a pointer to a handle; a non-null value adds the protocol to that
  // handle instead of making a new one.
  EFI_HANDLE handle = ImageHandle;
  return gBS->InstallProtocolInterface(&handle, &PROBE_RESIDENT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                       &mResidentMarker);
}

CHAR16* MakeExitData() {
  static const CHAR16 kText[] = u"probe";
  CHAR16* data = nullptr;
  // The size includes the terminating null: 6 characters of 2 bytes are 12 bytes. Pool memory is
  // needed because the code that started the image frees the exit data.
  if (gBS->AllocatePool(EfiBootServicesData, sizeof kText, reinterpret_cast<VOID**>(&data)) != EFI_SUCCESS)
    return nullptr;
  gBS->CopyMem(data, kText, sizeof kText);
  return data;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  PROBE_CONTROL_PROTOCOL* control = nullptr;
  if (gBS->LocateProtocol(&PROBE_CONTROL_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&control)) != EFI_SUCCESS)
    return EFI_NOT_FOUND;
  // Reported before the mode is acted on, since an exit, a reset or a throwing callback does not
  // come back here.
  control->EntryCount = ++mEntryCount;
  control->SeenImageHandle = ImageHandle;
  switch (control->Mode) {
    case ProbeStayResident:
      return StayResident(ImageHandle);
    case ProbeExitWithData: {
      CHAR16* data = MakeExitData();
      gBS->Exit(ImageHandle, EFI_ABORTED, sizeof(u"probe"), data);
      return EFI_SUCCESS;  // not reached
    }
    case ProbeCallBack:
      // Stored only if the callback returns, and then the value is 30.
      control->FramesLeft = CallThroughFrames(control, 4);
      return EFI_SUCCESS;
    case ProbeResetWarm:
      SystemTable->RuntimeServices->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
      return EFI_SUCCESS;  // not reached
    case ProbeFailToStart:
      return EFI_DEVICE_ERROR;
  }
  // Reached for a mode outside the enumeration.
  return EFI_INVALID_PARAMETER;
}

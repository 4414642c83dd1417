// The recovery agent of the OVMF recovery scenario, booted by the recovery driver as
// \efi\boot\bootx64.efi from its RAM disk. It reports that it runs, reads a file of the
// recovered content back from its own volume, checks it, and ends the run with the result.
#include "lib/globals.h"
#include "lib/mem.h"
#include "tests/firmware/app/debug_console.h"
#include "uefi/protocol/graphics_output.h"
#include "uefi/protocol/loaded_image.h"
#include "uefi/protocol/simple_file_system.h"

namespace {

// What the content signed for the scenario holds in \agent\agent.cfg.
constexpr CHAR8 kAgentConfig[] = "agent configuration\n";

bool ReadOwnFile(EFI_HANDLE ImageHandle, const CHAR16* Path, CHAR8* Buffer, UINTN* Size) {
  EFI_LOADED_IMAGE_PROTOCOL* self = nullptr;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
  EFI_FILE_PROTOCOL* file = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(ImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&self))) ||
      EFI_ERROR(gBS->HandleProtocol(self->DeviceHandle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID,
                                    reinterpret_cast<VOID**>(&fs))) ||
      EFI_ERROR(fs->OpenVolume(fs, &root)))
    return false;
  EFI_STATUS status = root->Open(root, &file, const_cast<CHAR16*>(Path), EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR(status)) {
    status = file->Read(file, Size, Buffer);
    file->Close(file);
  }
  root->Close(root);
  return !EFI_ERROR(status);
}

// Before the boot the recovery switches the display to its largest mode: the widest, and of
// the widest the tallest.
bool DisplayInLargestMode() {
  VOID* found = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(gST->ConsoleOutHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &found))) return false;
  auto* gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(found);
  UINT32 width = 0, height = 0;
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    UINTN size = 0;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) continue;
    if (info->HorizontalResolution > width || (info->HorizontalResolution == width && info->VerticalResolution > height)) {
      width = info->HorizontalResolution;
      height = info->VerticalResolution;
    }
    gBS->FreePool(info);
  }
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* current = gop->Mode->Info;
  HarnessLog("AGENT display %d x %d", static_cast<int>(current->HorizontalResolution),
             static_cast<int>(current->VerticalResolution));
  return current->HorizontalResolution == width && current->VerticalResolution == height;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI RecoveryAgentMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  VelkLibInit(ImageHandle, SystemTable);
  HarnessLog("AGENT running from the recovery volume");
  CHAR8 config[64] = {};
  UINTN size = sizeof config - 1;
  const bool read = ReadOwnFile(ImageHandle, u"\\agent\\agent.cfg", config, &size);
  HarnessLog("AGENT read \\agent\\agent.cfg: %a, %d bytes", read ? "yes" : "no", static_cast<int>(size));
  const bool same = read && size == sizeof kAgentConfig - 1 && CompareMem(config, kAgentConfig, size) == 0;
  HarnessCheck(same, "the agent's file on the RAM disk holds what was signed");
  const bool largest = HarnessCheck(DisplayInLargestMode(), "the display is in its largest mode");
  HarnessExit(same && largest);
}

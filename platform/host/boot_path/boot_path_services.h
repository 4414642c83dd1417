// Platform pieces the boot path leans on, modelled on the host: the memory-type bins of the
// previous boot (a hand-off block built from the "MemoryTypeInformation" variable, as the
// early phase would), the core's table of pages each type used in this boot, and the boot
// logo (EFI_BOOT_LOGO_PROTOCOL) that records what it was told.
#pragma once
#include <memory>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/memory_type_information.h"

namespace host {

struct MemoryTypeOptions {
  // The bins when the variable is absent or malformed (the platform's built-in defaults).
  std::vector<EFI_MEMORY_TYPE_INFORMATION> defaults = {
      {EfiACPIReclaimMemory, 0x40}, {EfiACPIMemoryNVS, 0x80},      {EfiReservedMemoryType, 0x100},
      {EfiRuntimeServicesCode, 0x100}, {EfiRuntimeServicesData, 0x100}, {EfiBootServicesCode, 0x800},
      {EfiBootServicesData, 0x2000}};
};

class MemoryTypeInformation {
 public:
  MemoryTypeInformation(Platform& platform, const MemoryTypeOptions& options);
  ~MemoryTypeInformation();  // stops the usage tracking and takes both tables away
  MemoryTypeInformation(const MemoryTypeInformation&) = delete;
  MemoryTypeInformation& operator=(const MemoryTypeInformation&) = delete;

  // The bins this boot started with (end entry included) and the pages used so far.
  const std::vector<EFI_MEMORY_TYPE_INFORMATION>& Previous() const { return previous_; }
  const std::vector<EFI_MEMORY_TYPE_INFORMATION>& Current() const { return current_; }
  bool FromVariable() const { return fromVariable_; }

 private:
  Platform& platform_;
  std::vector<EFI_MEMORY_TYPE_INFORMATION> previous_;
  std::vector<EFI_MEMORY_TYPE_INFORMATION> current_;
  std::vector<UINT64> hobList_;  // 8-byte aligned storage of the hand-off blocks
  bool fromVariable_ = false;
};

// Installs the hand-off block list and the usage table for `platform`; destroy the model
// before the platform.
std::unique_ptr<MemoryTypeInformation> InstallMemoryTypeInformation(Platform& platform,
                                                                    const MemoryTypeOptions& options = {});

struct BootLogoCall {
  bool cleared;  // a NULL image: the logo is no longer on the screen
  UINTN x, y, width, height;
};
class BootLogo {
 public:
  EFI_STATUS Set(const VOID* blt, UINTN x, UINTN y, UINTN width, UINTN height);
  const std::vector<BootLogoCall>& Calls() const { return calls_; }

 private:
  std::vector<BootLogoCall> calls_;
};
BootLogo& InstallBootLogo(Platform& platform);

}  // namespace host

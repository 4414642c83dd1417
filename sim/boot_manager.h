// The boot manager at the end of a boot: walks BootOrder and the Boot#### load options it
// names, reports each, and says that nothing bootable was found (this platform starts no
// operating-system loader); when the setup asks for recovery after a failed start, the
// recovery driver is called first (sim/boot_failure_recovery.h). With input still to come
// it waits at a "Press any key" prompt.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/platform.h"

namespace sim {

struct LoadOption {
  UINT32 attributes = 0;
  std::u16string description;
  std::vector<UINT8> filePath;
};
constexpr UINT32 kLoadOptionActive = 0x00000001;

// Decodes an EFI_LOAD_OPTION; nullopt when it is malformed.
std::optional<LoadOption> ParseLoadOption(const std::vector<UINT8>& bytes);

void RunBootOptions(host::Platform& platform, std::ostream& log, bool waitForKey);

}  // namespace sim

// What the platform does when no boot option started an operating system and the setup's
// "Recover after a Failed Start" is on ("VelkCpr" bytes 0 and 2 non-zero): with an enabled
// hard-drive option in the boot order it hands the failure to the recovery driver
// (OS_RECOVERY_PROTOCOL.StartRecovery with trigger 2); without one it has the driver show
// the boot-failure notice (kind 1, "Continue" to a legacy source, when the boot order holds
// an enabled legacy option; else kind 0, "Restart"). Off, or without the recovery driver,
// nothing happens.
#pragma once
#include <ostream>
#include <vector>

#include "platform/host/platform.h"

namespace sim {

// What the boot-order walk found among the enabled options.
struct BootOrderFindings {
  bool hardDriveOption = false;  // a path with a hard-drive media node
  bool legacyOption = false;     // a legacy (BBS) path
};

// Classifies one enabled option's device path into `findings`.
void NoteBootOption(const std::vector<UINT8>& filePath, BootOrderFindings& findings);

void RecoverAfterBootFailure(host::Platform& platform, const BootOrderFindings& findings, std::ostream& log);

}  // namespace sim

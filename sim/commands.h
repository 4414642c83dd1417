// The boot-based commands of velk-sim: boot, and hii (which boots first).
#pragma once
#include <ostream>

#include "sim/machine.h"
#include "sim/options.h"

namespace sim {

// The machine a command line describes: drivers, platform description, script, language,
// consoles and clock; variables kept in StateDir.
MachineSetup BaseMachineSetup(const SimOptions& options, const std::filesystem::path& stateDir, std::ostream& err);

int RunBootCommand(const SimOptions& options, std::ostream& out, std::ostream& err);
int RunHiiBootCommand(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sim

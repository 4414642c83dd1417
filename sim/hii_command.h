// velk-sim hii: boots the platform up to ready-to-boot, then lists its HII package lists
// or prints the strings of some of them.
#pragma once
#include <ostream>

#include "sim/machine.h"
#include "sim/options.h"

namespace sim {

// Runs on a machine that reached ready-to-boot. Returns the exit status.
int RunHiiCommand(const SimOptions& options, Machine& machine, std::ostream& out, std::ostream& err);

}  // namespace sim

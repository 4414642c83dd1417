// velk-sim hii: boots the platform up to ready-to-boot, then lists its HII package lists
// or prints the strings of some of them.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/options.h"

namespace sim {

// Runs on a machine that reached ready-to-boot. Returns the exit status.
int RunHiiCommand(const SimOptions& options, Machine& machine, std::ostream& out, std::ostream& err);

// What `hii list` says of a forms package: "setup tab (class 0xC8)", or why the setup will
// not show its form set ("not shown by the setup: ...").
std::string SetupVerdict(const std::vector<UINT8>& formsPackage);

}  // namespace sim

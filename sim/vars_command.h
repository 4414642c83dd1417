// velk-sim vars: list, get, set and delete the variables of a state directory.
#pragma once
#include <ostream>

#include "sim/options.h"

namespace sim {

// Returns the exit status; errors go to `err`.
int RunVarsCommand(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sim

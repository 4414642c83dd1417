// The boot-based commands of velk-sim: boot, and hii (which boots first).
#pragma once
#include <ostream>

#include "sim/options.h"

namespace sim {

int RunBootCommand(const SimOptions& options, std::ostream& out, std::ostream& err);
int RunHiiBootCommand(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sim

// --screenshot, --frames and --window: what velk-sim does with the graphics output.
#pragma once
#include <ostream>

#include "platform/host/platform.h"
#include "sim/options.h"

namespace sim {

// At the start of a boot: frame dumps and the window attach to the graphics output.
void StartGraphicsRequests(host::Platform& platform, const SimOptions& options, std::ostream& err);
// At the end of a boot (also when the input ran out): the screenshot is written.
void FinishGraphicsRequests(host::Platform& platform, const SimOptions& options, std::ostream& err);

}  // namespace sim

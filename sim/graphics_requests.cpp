#include "sim/graphics_requests.h"

namespace sim {

// The platform has no graphics output yet: say so rather than write anything.
void StartGraphicsRequests(host::Platform&, const SimOptions& o, std::ostream& err) {
  if (!o.framesDir.empty()) err << "velk-sim: --frames: this platform has no graphics output; no frames written\n";
  if (o.window) err << "velk-sim: --window: this platform has no graphics output; no window opened\n";
}

void FinishGraphicsRequests(host::Platform&, const SimOptions& o, std::ostream& err) {
  if (!o.screenshotFile.empty())
    err << "velk-sim: --screenshot: this platform has no graphics output; " << o.screenshotFile.string()
        << " not written\n";
}

}  // namespace sim

// The default images of the setup form sets' variable stores, as the form compiler emitted
// them for this build; empty when the build has no setup form sets.
#pragma once
#include <vector>

#include "velk/varstore_defaults.h"

namespace sim {

// In the order the setup forms driver registers its form sets.
std::vector<VARSTORE_DEFAULT_IMAGES> SetupFormDefaultImages();

}  // namespace sim

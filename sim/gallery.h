// velk-sim gallery: every form of the setup in every language, in graphics and on the text
// console, written as pictures with an index page and checked by machine.
#pragma once
#include <ostream>

#include "sim/options.h"

namespace sim {

int RunGalleryCommand(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sim

// EFI_STATUS values in words ("Not Found"), as firmware prints them, for messages.
#pragma once
#include <string>

#include "uefi/base.h"

namespace sim {

std::string StatusName(EFI_STATUS status);

}  // namespace sim

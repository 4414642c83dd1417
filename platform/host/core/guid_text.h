// GUIDs as registry-format text, for traces and messages.
#pragma once
#include <string>

#include "uefi/uefi.h"

namespace host {

std::string FormatGuid(const EFI_GUID& guid);  // "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"

}  // namespace host

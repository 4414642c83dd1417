// The protocol-handler, image and driver-binding entries of the boot-services table.
#pragma once
#include "uefi/uefi.h"

namespace host {

void FillProtocolServices(EFI_BOOT_SERVICES& table);

}  // namespace host

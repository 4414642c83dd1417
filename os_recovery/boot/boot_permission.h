// The platform's boot-permission policy: which load options may boot at all.
#pragma once
#include "os_recovery/boot/load_option.h"

// Path tests the policy and the boot path share.
BOOLEAN PathHasUsbNode(const EFI_DEVICE_PATH_PROTOCOL* Path);
BOOLEAN PathHasIpNode(const EFI_DEVICE_PATH_PROTOCOL* Path);

BOOLEAN BootOptionPermitted(const BOOT_LOAD_OPTION* Option);

#pragma once
#include "uefi/uefi.h"

// Before a boot-category option boots: grows the memory-type bins of the next boot to what
// this boot used ("MemoryTypeInformation"), resetting when asked to after a change.
VOID UpdateMemoryTypeInformation();

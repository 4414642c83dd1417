// Short-form boot paths that start at a hard-drive node (as other firmware writes them)
// expanded to the full path of the partition that carries the same node.
#pragma once
#include "uefi/uefi.h"

// A pool copy of Path, with a leading hard-drive node replaced by the full path of the
// matching partition. NULL when no partition matches or out of memory.
EFI_DEVICE_PATH_PROTOCOL* ExpandShortFormPath(const EFI_DEVICE_PATH_PROTOCOL* Path);

// Walking and changing the file systems of a fuzzed disk, as a loader or the recovery
// code would: every directory listed, every file read, then a directory and a file made,
// written, read back and deleted.
#pragma once
#include <vector>

#include "uefi/uefi.h"

namespace fuzz {

// Handles with EFI_SIMPLE_FILE_SYSTEM_PROTOCOL.
std::vector<EFI_HANDLE> FileSystemHandles();
// Walks (and, when `change` is set, changes) the volume on `handle`.
void ExerciseVolume(EFI_HANDLE handle, bool change);

}  // namespace fuzz

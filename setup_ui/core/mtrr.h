// Memory-type changes through the variable-range MTRRs of the boot processor.
#pragma once
#include "uefi/base.h"

enum MTRR_MEMORY_TYPE : UINT8 {
  MtrrUncacheable = 0,
  MtrrWriteCombining = 1,
  MtrrWriteThrough = 4,
  MtrrWriteProtected = 5,
  MtrrWriteBack = 6,
};

// Gives [Base, Base + Length) the memory type Type, split into naturally aligned
// power-of-two ranges, each in a free variable MTRR pair. Nothing is written unless every
// range finds a free pair. EFI_UNSUPPORTED without MTRRs or without the type,
// EFI_INVALID_PARAMETER for an empty or unaligned (4 KiB) range, EFI_OUT_OF_RESOURCES when
// too few pairs are free.
EFI_STATUS MtrrSetMemoryType(UINT64 Base, UINT64 Length, MTRR_MEMORY_TYPE Type);

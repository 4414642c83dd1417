// How many built-in cameras the system has, for naming: the count discovery found in this
// boot, else what the setup's camera variables say. Computed once per event run.
#pragma once
#include "uefi/base.h"

UINT8 CameraCount();
// Forgets the cached count (the next CameraCount computes it again).
VOID CameraCountReset();

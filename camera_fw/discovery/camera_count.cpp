#include "camera_fw/discovery/camera_count.h"

#include "camera_fw/camera_state.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "velk/platform_variables.h"

namespace {

// Counts bytes 0 and 1 of the variable that are zero (WantZero) or non-zero. FALSE when the
// variable cannot be read.
BOOLEAN CountFlagBytes(const CHAR16* Name, BOOLEAN WantZero, UINT8* Count) {
  UINT8* value = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(Name, &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&value), &size))) return FALSE;
  UINT8 count = 0;
  for (UINTN i = 0; i < 2 && i < size; ++i)
    if ((value[i] == 0) == (WantZero != FALSE)) ++count;
  FreePool(value);
  *Count = count;
  return TRUE;
}

}  // namespace

UINT8 CameraCount() {
  if (mCameraCountCached) return mCameraCount;
  UINT8 count = 0;
  if (mDiscoveryRan) {
    count = mDiscoveredCameras;
  } else if (!CountFlagBytes(u"CommonBuiltInDevsSuppress", TRUE, &count) &&
             !CountFlagBytes(u"CommonBuiltInDevsPresent", FALSE, &count)) {
    count = 0;
  }
  mCameraCount = count;
  mCameraCountCached = TRUE;
  return count;
}

VOID CameraCountReset() { mCameraCountCached = FALSE; }

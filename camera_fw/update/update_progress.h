// What the user and the framework see of an update: the progress display with the current
// and new version texts, the update-state bookkeeping and the "done" event.
#pragma once
#include "velk/camera_fw.h"

// Percent on the framework's progress display, followed by a 50 us stall.
VOID CameraShowProgress(UINTN Percent);
// The firmware-management driver's progress callback.
EFI_STATUS EFIAPI CameraFmpProgress(UINTN Completion);
// The image already holds this version: 50 % and 100 % with pauses, nothing written.
VOID CameraShowSameVersion();
VOID CameraSetUpdateState(const EFI_GUID* ImageTypeId, UINT32 State, UINT32 Value);
// SetUpdateState "done", the named event, and one more camera counted as updated.
VOID CameraFinishUpdate(const EFI_GUID* ImageTypeId);

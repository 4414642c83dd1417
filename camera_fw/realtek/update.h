// Updating a first-family controller through its firmware-management driver, which this
// driver loads from the firmware volume once per boot.
#pragma once
#include "lib/span.h"
#include "velk/camera_fw.h"

EFI_STATUS CameraUpdateRealtek(const CAMERA_UPDATE_RECORD* Record, ByteSpan Payload);
// After a run: uninstalls the firmware-management interface that run used and forgets it.
VOID CameraReleaseRealtekDriver();

// Updating a second-family controller from one inner update record.
#pragma once
#include "lib/span.h"
#include "velk/camera_fw.h"

EFI_STATUS CameraUpdateSunplus(const CAMERA_UPDATE_RECORD* Record, ByteSpan Payload);

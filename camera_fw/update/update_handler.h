// The update handler registered with the firmware-update framework for every enabled
// camera, and the loop over the inner records of an update.
#pragma once
#include "lib/span.h"
#include "velk/camera_fw.h"

EFI_STATUS EFIAPI CameraUpdateHandler(CAMERA_UPDATE_RECORD* Record);

// The payload of a record; empty when its sizes do not describe a record inside Available.
ByteSpan CameraRecordPayload(const CAMERA_UPDATE_RECORD* Record, UINTN Available);

// Updates one camera from an inner record of the family's first image type.
typedef EFI_STATUS (*CAMERA_RECORD_UPDATE)(const CAMERA_UPDATE_RECORD* Record, ByteSpan Payload);
// Walks the inner records of Payload at TPL_APPLICATION, stopping once every camera is
// updated, at the first failure, or at a malformed record. Returns the last update's status.
EFI_STATUS CameraRecordLoop(ByteSpan Payload, const EFI_GUID* FamilyImageType, CAMERA_RECORD_UPDATE Update);

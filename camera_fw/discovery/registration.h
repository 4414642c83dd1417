// Scan and register: on the platform's device-scan event, (re)discover the cameras when the
// record is invalid, register each enabled camera with the firmware-update framework, and
// publish the version text.
#pragma once
#include "velk/camera_fw.h"

// The value registered for a family: bytes 8..11 of its vendor-data variable, else the default.
UINT32 CameraVendorValue(UINT8 Kind);
// Registers the present, enabled entries of Info. Config holds the two enable bytes.
VOID CameraRegisterEntries(const CAMERA_INFO& Info, const UINT8 Config[2]);
// The whole event run (without closing the event).
VOID CameraScanAndRegister();
VOID EFIAPI CameraOnDeviceScan(EFI_EVENT Event, VOID* Context);

// Boot-lifetime state of the camera driver. Everything is zero at load; tests put it back
// with CameraResetDriverState.
#pragma once
#include "uefi/base.h"
#include "uefi/device_path_base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/firmware_management.h"

// Signature "CDIL" of a device record.
constexpr UINT32 CAMERA_DEVICE_RECORD_SIGNATURE = 0x4C494443;

// One camera counted by discovery, kept only so that a second handle of the same device is
// skipped.
struct CAMERA_DEVICE_RECORD {
  UINT32 Signature;
  LIST_ENTRY Link;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  EFI_DEVICE_PATH_PROTOCOL* DevicePath;  // pool copy
};
static_assert(sizeof(CAMERA_DEVICE_RECORD) == 40);

extern LIST_ENTRY mCameraDevices;        // CAMERA_DEVICE_RECORDs of the last discovery run
extern BOOLEAN mDiscoveryRan;            // discovery ran in this boot
extern UINT8 mDiscoveredCameras;         // cameras discovery found
extern BOOLEAN mCameraCountCached;
extern UINT8 mCameraCount;

// Update progress of this boot.
extern UINT8 mUpdatedCameras;            // cameras updated so far
extern UINT32 mUpdateNewVersion;         // Version of the outer record
extern UINT32 mVendorValue;              // the value registered with the framework
extern CHAR16 mCurrentVersionText[8];
extern CHAR16 mNewVersionText[8];
extern EFI_HII_HANDLE mCameraStringsHandle;  // registered on the first handler call
extern BOOLEAN mRealtekDriverStarted;        // the firmware-management driver is loaded once
// Firmware-management instances taken by the current Realtek run, one per camera: each
// camera's record goes to an instance no earlier record of the run went to.
constexpr UINTN CAMERA_MAX_CAMERAS = 2;
extern EFI_HANDLE mRealtekFmpHandles[CAMERA_MAX_CAMERAS];
extern EFI_FIRMWARE_MANAGEMENT_PROTOCOL* mRealtekFmps[CAMERA_MAX_CAMERAS];
extern UINTN mRealtekFmpCount;

// Puts every global above back to its load-time value (the device list is forgotten).
VOID CameraResetDriverState();
// Frees the records of mCameraDevices (initialising the list head on first use).
VOID CameraEmptyDeviceList();

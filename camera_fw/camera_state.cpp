/*
 * Holds the globals the driver's parts share and the two ways to put them back. The device list
 * head is zero at load and must be initialised before anything walks it or inserts into it. The
 * first CameraEmptyDeviceList call does that, and later calls free the records.
 */
#include "camera_fw/camera_state.h"

#include "lib/cxx.h"
#include "lib/list.h"
#include "lib/pool.h"

LIST_ENTRY mCameraDevices;
BOOLEAN mDiscoveryRan;
UINT8 mDiscoveredCameras;
BOOLEAN mCameraCountCached;
UINT8 mCameraCount;
UINT8 mUpdatedCameras;
UINT32 mUpdateNewVersion;
UINT32 mVendorValue;
CHAR16 mCurrentVersionText[8];
CHAR16 mNewVersionText[8];
EFI_HII_HANDLE mCameraStringsHandle;
BOOLEAN mRealtekDriverStarted;
EFI_HANDLE mRealtekFmpHandle;
EFI_FIRMWARE_MANAGEMENT_PROTOCOL* mRealtekFmp;

VOID CameraEmptyDeviceList() {
  if (mCameraDevices.ForwardLink == nullptr) {
    InitializeListHead(&mCameraDevices);
    return;
  }
  while (!IsListEmpty(&mCameraDevices)) {
    LIST_ENTRY* link = GetFirstNode(&mCameraDevices);
    RemoveEntryList(link);
    // A record owns its device path copy, so the path goes first, while the record holding its
    // pointer still exists.
    CAMERA_DEVICE_RECORD* record = ContainerOf(link, &CAMERA_DEVICE_RECORD::Link);
    FreePool(record->DevicePath);
    FreePool(record);
  }
}

VOID CameraResetDriverState() {
  InitializeListHead(&mCameraDevices);  // records of an earlier platform are forgotten, not freed
  mDiscoveryRan = FALSE;
  mDiscoveredCameras = 0;
  mCameraCountCached = FALSE;
  mCameraCount = 0;
  mUpdatedCameras = 0;
  mUpdateNewVersion = 0;
  mVendorValue = 0;
  mCurrentVersionText[0] = 0;
  mNewVersionText[0] = 0;
  mCameraStringsHandle = nullptr;
  mRealtekDriverStarted = FALSE;
  mRealtekFmpHandle = nullptr;
  mRealtekFmp = nullptr;
}

#include "camera_fw/sunplus/update.h"

#include "camera_fw/discovery/camera_naming.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/update/image_copy.h"
#include "camera_fw/sunplus/device_class.h"
#include "camera_fw/sunplus/image.h"
#include "camera_fw/sunplus/open.h"
#include "camera_fw/sunplus/program.h"
#include "camera_fw/update/update_progress.h"
#include "lib/cxx.h"
#include "lib/mem.h"
#include "lib/pool.h"

namespace {

// A dual-image controller starts the bank whose image carries "PRO" and its revision at 0x6000.
BOOLEAN SunplusImageHasRevision(ByteSpan Image) {
  return Image.Size() > 0x6003 && CompareMem(Image.Data() + 0x6000, "PRO", 3) == 0;
}

// Programs a copy of the image: programming patches it, and the caller's record stays as given.
EFI_STATUS ProgramCopy(SUNPLUS_DEVICE* Device, ByteSpan Payload) {
  const CHAR8 deviceClass = SunplusDeviceClass(*Device);
  PoolPtr<UINT8> image(static_cast<UINT8*>(AllocateCopyPool(Payload.Size(), Payload.Data())));
  if (!image) return EFI_OUT_OF_RESOURCES;
  if (deviceClass == 'n') {
    // Every refusal comes before the mode switch: a device that is not programmed stays as it was.
    SUNPLUS_TARGET target;
    EFI_STATUS status = SunplusCheckTarget(*Device, deviceClass, 0, Payload.Size(), &target);
    if (!EFI_ERROR(status) && target.DualImage && !SunplusImageHasRevision(Payload)) status = EFI_UNSUPPORTED;
    if (EFI_ERROR(status)) return status;
    status = SunplusPrepareClassN(Device, image.Get(), Payload.Size());
    if (EFI_ERROR(status)) return status;
  }
  if (deviceClass == 'p' || deviceClass == 'q')
    return SunplusProgramSigned(*Device, deviceClass, image.Get(), Payload.Size());
  return SunplusProgram(*Device, deviceClass, image.Get(), Payload.Size());
}

}  // namespace

EFI_STATUS CameraUpdateSunplus(const CAMERA_UPDATE_RECORD* Record, ByteSpan Payload) {
  (VOID) Record;
  SUNPLUS_IMAGE_ID target;
  EFI_STATUS status = SunplusIdentifyImage(Payload, SunplusImageClass(Payload), &target);
  if (EFI_ERROR(status)) return status;

  SUNPLUS_DEVICE device;
  status = SunplusOpenByIds(target.IdVendor, target.IdProduct, &device);
  if (EFI_ERROR(status)) return status;
  CameraVersionText(device.Descriptor.BcdDevice, mCurrentVersionText, ARRAY_SIZE(mCurrentVersionText));
  CameraVersionText(target.BcdDevice, mNewVersionText, ARRAY_SIZE(mNewVersionText));

  CameraSetUpdateState(&SUNPLUS_IMAGE1_GUID, UPDATE_STATE_STARTED, mVendorValue);
  if (device.Descriptor.BcdDevice == target.BcdDevice) {
    CameraShowSameVersion();
  } else {
    CameraKeepImageCopy(&SUNPLUS_IMAGE1_GUID, Payload.Data(), Payload.Size());
    status = ProgramCopy(&device, Payload);
  }
  SunplusClose(&device);
  if (EFI_ERROR(status)) return status;
  CameraFinishUpdate(&SUNPLUS_IMAGE1_GUID);
  return EFI_SUCCESS;
}

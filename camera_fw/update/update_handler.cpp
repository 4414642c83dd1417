#include "camera_fw/update/update_handler.h"

#include "camera_fw/discovery/camera_count.h"
#include "camera_fw/discovery/camera_info.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/camera_strings.h"
#include "camera_fw/realtek/update.h"
#include "camera_fw/discovery/registration.h"
#include "camera_fw/sunplus/update.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/protocol_cache.h"

namespace {

constinit ProtocolCache mUpdateNotice = {&UPDATE_NOTICE_PROTOCOL_GUID};
constexpr UINT8 kNoCameraCount = 255;

// The payload of the record at Bytes whose header (read into Header) says its sizes.
ByteSpan PayloadOf(const CAMERA_UPDATE_RECORD& Header, const UINT8* Bytes, UINTN Available) {
  if (Header.HeaderSize < sizeof(CAMERA_UPDATE_RECORD) || Header.RecordSize < Header.HeaderSize ||
      Header.RecordSize > Available)
    return ByteSpan();
  return BytesOf(Bytes + Header.HeaderSize, Header.RecordSize - Header.HeaderSize);
}

}  // namespace

ByteSpan CameraRecordPayload(const CAMERA_UPDATE_RECORD* Record, UINTN Available) {
  if (Available < sizeof(CAMERA_UPDATE_RECORD)) return ByteSpan();
  return PayloadOf(*Record, reinterpret_cast<const UINT8*>(Record), Available);
}

EFI_STATUS CameraRecordLoop(ByteSpan Payload, const EFI_GUID* FamilyImageType, CAMERA_RECORD_UPDATE Update) {
  const UINT8 cameras = CameraCount();
  if (mUpdatedCameras >= cameras) return EFI_SUCCESS;
  auto* notice = LocateCached<UPDATE_NOTICE_PROTOCOL>(mUpdateNotice);
  if (notice == nullptr) return EFI_NOT_READY;

  const EFI_TPL callerTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN offset = 0; offset < Payload.Size();) {
    const UINT8* bytes = Payload.Data() + offset;
    const UINTN available = Payload.Size() - offset;
    // A record must cover at least its header and stay inside the payload: a zero or
    // oversized RecordSize would loop forever or read past the buffer.
    if (available < sizeof(CAMERA_UPDATE_RECORD)) {
      status = EFI_INVALID_PARAMETER;
      break;
    }
    // Inner records start wherever the previous one ends: the header is read bytewise.
    CAMERA_UPDATE_RECORD header;
    CopyMem(&header, bytes, sizeof(header));
    if (header.RecordSize < sizeof(CAMERA_UPDATE_RECORD) || header.RecordSize > available) {
      status = EFI_INVALID_PARAMETER;
      break;
    }
    notice->Notify(UPDATE_NOTICE_CAMERA_RECORD, bytes);
    if (header.ImageTypeId == *FamilyImageType) {
      const ByteSpan image = PayloadOf(header, bytes, available);
      status = image.Empty() ? EFI_INVALID_PARAMETER : Update(&header, image);
      if (EFI_ERROR(status)) break;
      if (mUpdatedCameras >= cameras) break;
    }
    offset += header.RecordSize;
  }
  gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(callerTpl);
  return status;
}

EFI_STATUS EFIAPI CameraUpdateHandler(CAMERA_UPDATE_RECORD* Record) {
  const UINT8 cameras = CameraCount();
  if (Record == nullptr || cameras == 0 || cameras == kNoCameraCount) return EFI_INVALID_PARAMETER;
  if (mCameraStringsHandle == nullptr) {
    mCameraStringsHandle = CameraRegisterStrings();
    if (mCameraStringsHandle == nullptr) return EFI_NOT_READY;
  }
  if (Record->HeaderSize < sizeof(CAMERA_UPDATE_RECORD) || Record->RecordSize < Record->HeaderSize)
    return EFI_INVALID_PARAMETER;
  const ByteSpan payload = CameraRecordPayload(Record, Record->RecordSize);
  mUpdateNewVersion = Record->Version;

  if (Record->ImageTypeId == SUNPLUS_IMAGE1_GUID) {
    mVendorValue = CameraVendorValue(CAMERA_KIND_SUNPLUS);
    CameraRecordLoop(payload, &SUNPLUS_IMAGE1_GUID, CameraUpdateSunplus);
  } else if (Record->ImageTypeId == REALTEK_IMAGE1_GUID) {
    mVendorValue = CameraVendorValue(CAMERA_KIND_REALTEK);
    CameraRecordLoop(payload, &REALTEK_IMAGE1_GUID, CameraUpdateRealtek);
    CameraReleaseRealtekDriver();
  }
  // The next boot rediscovers the cameras and their new versions.
  return CameraInfoDelete();
}

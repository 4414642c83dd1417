// Camera firmware images and update records as the camera driver meets them in an update:
// the record's payload found by its sizes, its inner records walked, and each image
// classified, its target ids read from the image and its signature trailer decoded and
// checked against the body.
// Input: an outer update record (CAMERA_UPDATE_RECORD, then its payload).
#include <cstring>

#include "camera_fw/camera_state.h"
#include "camera_fw/sunplus/image_trailer.h"
#include "camera_fw/sunplus/image.h"
#include "camera_fw/update/update_handler.h"
#include "fuzz/support/fuzz_platform.h"

namespace {

constexpr EFI_GUID kFamilyImageType = {0x7a1e22c0, 0x51b9, 0x4d36, {0x80, 0x1f, 0x3c, 0x55, 0x09, 0xae, 0x41, 0x6d}};

// Reads each inner record's image the way the second family's update does before it
// programs anything.
EFI_STATUS InspectImage(const CAMERA_UPDATE_RECORD*, ByteSpan Payload) {
  const CHAR8 imageClass = SunplusImageClass(Payload);
  SUNPLUS_IMAGE_ID id;
  SunplusIdentifyImage(Payload, imageClass, &id);
  UINT8 expected[SHA256_DIGEST_SIZE];
  SunplusTrailerDigest(Payload, expected);
  SunplusVerifyTrailer(Payload);
  return EFI_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(CAMERA_UPDATE_RECORD) || size > (1u << 20)) return 0;
  fuzz::FuzzPlatform platform;
  CameraResetDriverState();
  std::vector<UINT8> bytes(data, data + size);
  auto* record = reinterpret_cast<CAMERA_UPDATE_RECORD*>(bytes.data());
  const ByteSpan payload = CameraRecordPayload(record, bytes.size());
  InspectImage(record, payload);
  CameraRecordLoop(payload, &kFamilyImageType, InspectImage);
  CameraRecordLoop(payload, &record->ImageTypeId, InspectImage);
  return 0;
}

#include "camera_fw/discovery/registration.h"

#include "camera_fw/discovery/camera_count.h"
#include "camera_fw/discovery/camera_info.h"
#include "camera_fw/discovery/camera_naming.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/discovery/discovery.h"
#include "camera_fw/update/update_handler.h"
#include "camera_fw/discovery/version_text.h"
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/variables.h"
#include "velk/platform_variables.h"

namespace {

constinit ProtocolCache mUpdateFramework = {&FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL_GUID};

constexpr UINTN kVendorDataSize = 12;
constexpr UINTN kVendorValueOffset = 8;

const EFI_GUID* ImageTypeFor(UINT8 Kind, BOOLEAN FirstTaken) {
  switch (Kind) {
    case CAMERA_KIND_REALTEK: return FirstTaken ? &REALTEK_IMAGE2_GUID : &REALTEK_IMAGE1_GUID;
    case CAMERA_KIND_SUNPLUS: return FirstTaken ? &SUNPLUS_IMAGE2_GUID : &SUNPLUS_IMAGE1_GUID;
    default: return nullptr;
  }
}

}  // namespace

UINT32 CameraVendorValue(UINT8 Kind) {
  const CHAR8* vendor = CameraVendorName(Kind);
  if (vendor == nullptr) return CAMERA_DEFAULT_VENDOR_VALUE;
  CHAR16 name[16];
  UINTN i = 0;
  for (; vendor[i] != 0 && i + 1 < ARRAY_SIZE(name); ++i) name[i] = static_cast<CHAR16>(vendor[i]);
  name[i] = 0;
  UINT8* data = nullptr;
  UINTN size = 0;
  UINT32 value = CAMERA_DEFAULT_VENDOR_VALUE;
  if (!EFI_ERROR(GetVariable2(name, &CAMERA_VENDOR_DATA_GUID, reinterpret_cast<VOID**>(&data), &size)) &&
      size >= kVendorDataSize)
    CopyMem(&value, data + kVendorValueOffset, sizeof(value));
  FreePool(data);
  return value;
}

VOID CameraRegisterEntries(const CAMERA_INFO& Info, const UINT8 Config[2]) {
  auto* framework = LocateCached<FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL>(mUpdateFramework);
  if (framework == nullptr) return;
  const UINT8 cameras = CameraCount();
  // The second camera of a family takes the second image type once the first is registered.
  BOOLEAN firstTaken[3] = {FALSE, FALSE, FALSE};  // by kind
  for (const CAMERA_ENTRY& entry : Info.Entry) {
    if (!CameraEntryPresent(entry)) continue;
    const UINT8 kind = entry.Kind;
    if (kind != CAMERA_KIND_REALTEK && kind != CAMERA_KIND_SUNPLUS) continue;
    const EFI_GUID* imageType = ImageTypeFor(kind, firstTaken[kind]);
    const UINT8 enabled = CameraIsRear(entry, cameras) ? Config[1] : Config[0];
    if (enabled == 0) continue;
    framework->RegisterDevice(imageType, CAMERA_DEVICE_TYPE, CameraVendorValue(kind), CAMERA_INSTANCE_COUNT,
                              CAMERA_CAPABILITIES, CAMERA_ATTRIBUTES, CameraImageName(entry, cameras),
                              CameraVendorName(kind), CameraUpdateHandler);
    firstTaken[kind] = TRUE;
  }
}

VOID CameraScanAndRegister() {
  CameraCountReset();
  if (!CameraInfoValid()) CameraDiscover();

  CAMERA_INFO info;
  if (EFI_ERROR(CameraInfoRead(&info))) return;
  if (!CameraInfoIsEmptyPattern(info)) {
    UINT8* config = nullptr;
    UINTN size = 0;
    if (!EFI_ERROR(GetVariable2(u"CommonBuiltInDevsConfig", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&config),
                                &size)) &&
        size >= 2 && (config[0] != 0 || config[1] != 0))
      CameraRegisterEntries(info, config);
    FreePool(config);
  }
  CameraWriteVersionText(info);
}

VOID EFIAPI CameraOnDeviceScan(EFI_EVENT Event, VOID* Context) {
  (VOID) Context;
  CameraScanAndRegister();
  gBS->CloseEvent(Event);
}

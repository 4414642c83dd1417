// Finding the two recovery-copy volumes: the one labelled "RK_AED" and the one on the
// embedded OS recovery device.
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "os_recovery/transfer/volume_files.h"
#include "uefi/protocol/device_path.h"
#include "velk/embedded_device.h"

namespace {

constexpr CHAR16 LOCAL_RECOVERY_LABEL[] = u"RK_AED";

constinit ProtocolCache mEmbeddedDevicePath = {&EMBEDDED_DEVICE_PATH_PROTOCOL_GUID};

// Which file systems belong to the embedded device.
struct EmbeddedDeviceMatch {
  const EFI_DEVICE_PATH_PROTOCOL* prefix;  // the device's path, or NULL to match by PCI location
  UINT8 pciDevice;
  UINT8 pciFunction;
};

bool BelongsToEmbeddedDevice(EFI_HANDLE Handle, const EmbeddedDeviceMatch& Match) {
  const EFI_DEVICE_PATH_PROTOCOL* path = DevicePathFromHandle(Handle);
  if (path == nullptr) return false;
  if (Match.prefix != nullptr) return DevicePathStartsWith(path, Match.prefix);
  const auto* pci = reinterpret_cast<const PCI_DEVICE_PATH*>(
      FindDevicePathNode(path, HARDWARE_DEVICE_PATH, HW_PCI_DP));
  return pci != nullptr && DevicePathNodeLength(pci) >= sizeof(PCI_DEVICE_PATH) && pci->Device == Match.pciDevice &&
         pci->Function == Match.pciFunction;
}

bool HasLocalRecoveryLabel(EFI_HANDLE Handle) {
  EFI_FILE_PROTOCOL* root = nullptr;
  if (EFI_ERROR(OpenVolumeRoot(Handle, &root))) return false;
  UINTN size = 0;
  PoolPtr<CHAR16> label;
  EFI_STATUS status = root->GetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, &size, nullptr);
  if (status == EFI_BUFFER_TOO_SMALL && size >= sizeof(CHAR16)) {
    label.Reset(static_cast<CHAR16*>(AllocateZeroPool(size + sizeof(CHAR16))));
    status = label ? root->GetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, &size, label.Get()) : EFI_OUT_OF_RESOURCES;
  }
  root->Close(root);
  return !EFI_ERROR(status) && label && StrCmp(label.Get(), LOCAL_RECOVERY_LABEL) == 0;
}

// The first file system in handle order that is not excluded and passes Accept.
template <typename Accept> EFI_STATUS FindVolume(EFI_HANDLE* Volume, Accept accept) {
  if (Volume == nullptr) return EFI_INVALID_PARAMETER;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles))) {
    return EFI_NOT_FOUND;
  }
  EFI_STATUS status = EFI_NOT_FOUND;
  for (UINTN i = 0; i < count; ++i) {
    if (!IsExcludedRecoveryVolume(handles[i]) && accept(handles[i])) {
      *Volume = handles[i];
      status = EFI_SUCCESS;
      break;
    }
  }
  FreePool(handles);
  return status;
}

}  // namespace

BOOLEAN IsExcludedRecoveryVolume(EFI_HANDLE Handle) {
  VOID* marker = nullptr;
  return !EFI_ERROR(gBS->HandleProtocol(Handle, &RECOVERY_EXCLUDED_VOLUME_GUID, &marker));
}

EFI_STATUS FindLocalRecoveryVolume(EFI_HANDLE* Volume) { return FindVolume(Volume, HasLocalRecoveryLabel); }

EFI_STATUS FindEmbeddedDeviceVolume(EFI_HANDLE* Volume) {
  EmbeddedDeviceMatch match = {};
  auto* pathService = LocateCached<EMBEDDED_DEVICE_PATH_PROTOCOL>(mEmbeddedDevicePath);
  EFI_DEVICE_PATH_PROTOCOL* devicePath = nullptr;
  if (pathService != nullptr && !EFI_ERROR(pathService->GetDevicePath(&devicePath)) && devicePath != nullptr) {
    match.prefix = devicePath;
  } else {
    EMBEDDED_DEVICE_PROTOCOL* device = nullptr;
    EFI_STATUS status = gBS->LocateProtocol(&EMBEDDED_DEVICE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&device));
    if (EFI_ERROR(status)) return status;
    if (device == nullptr || device->GetLocation == nullptr) return EFI_UNSUPPORTED;
    UINT8 info[EMBEDDED_DEVICE_INFO_SIZE] = {};
    status = device->GetLocation(info);
    if (EFI_ERROR(status)) return status;
    match.pciDevice = info[EMBEDDED_DEVICE_INFO_PCI_DEVICE];
    match.pciFunction = info[EMBEDDED_DEVICE_INFO_PCI_FUNCTION];
  }
  return FindVolume(Volume, [&match](EFI_HANDLE handle) { return BelongsToEmbeddedDevice(handle, match); });
}

#include "platform/host/usb/usb_cameras.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/usb/camera_flash_store.h"
#include "platform/host/usb/realtek_fmp.h"
#include "platform/host/usb/update_framework.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/simple_file_system.h"

namespace host {
namespace {

std::unique_ptr<UsbCameras> gCameras;
CAMERA_LOCATION_PROTOCOL gLocation;
UPDATE_NOTICE_PROTOCOL gNotice;
FILE_SAVE_PROTOCOL gFileSave;

// (PCI device, PCI function, USB port) of the first PCI and USB nodes of a path.
std::optional<UsbPosition> PositionOf(const EFI_DEVICE_PATH_PROTOCOL* path) {
  std::optional<UsbPosition> position;
  bool pci = false, usb = false;
  UsbPosition found;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  for (size_t offset = 0; offset < 4096;) {
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes + offset);
    const size_t length = node->Length[0] | (node->Length[1] << 8);
    if (node->Type == END_DEVICE_PATH_TYPE || length < 4) break;
    if (!pci && node->Type == HARDWARE_DEVICE_PATH && node->SubType == HW_PCI_DP && length >= 6) {
      found.pciFunction = bytes[offset + 4];
      found.pciDevice = bytes[offset + 5];
      pci = true;
    } else if (node->Type == MESSAGING_DEVICE_PATH && node->SubType == MSG_USB_DP && length >= 6) {
      if (!usb) found.port = bytes[offset + 4];
      else if (!found.hubPort) found.hubPort = bytes[offset + 4];
      usb = true;
    }
    offset += length;
  }
  if (pci && usb) position = found;
  return position;
}

EFI_STATUS EFIAPI LocationReserved() { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI GetLocation(EFI_DEVICE_PATH_PROTOCOL* DevicePath, UINT32* Location, UINTN, UINTN) {
  if (DevicePath == nullptr || Location == nullptr) return EFI_INVALID_PARAMETER;
  const std::optional<UsbPosition> position = PositionOf(DevicePath);
  if (!position) return EFI_NOT_FOUND;
  for (const UsbCameraSlot& slot : CurrentUsbCameras().cameras) {
    const UsbPosition& at = slot.device->Position();
    if (at.pciDevice == position->pciDevice && at.pciFunction == position->pciFunction && at.port == position->port &&
        at.hubPort == position->hubPort) {
      if (!slot.location) return EFI_DEVICE_ERROR;
      *Location = *slot.location;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI NoticeReserved() { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI Notify(UINTN Code, const VOID* Record) {
  EFI_GUID type{};
  // The record is read as starting with a GUID, so it must hold at least 16 bytes. A null record
  // is logged with an all-zero type.
  if (Record) std::memcpy(&type, Record, sizeof(type));
  CurrentUsbCameras().notices.emplace_back(Code, type);
  return EFI_SUCCESS;
}

// Opens (creating as needed) each folder of `path` below `root`, then the file itself.
EFI_STATUS CreateFile(EFI_FILE_PROTOCOL* root, const std::u16string& path, EFI_FILE_PROTOCOL** file) {
  EFI_FILE_PROTOCOL* folder = root;
  // Skips one leading backslash, which would otherwise give an empty first folder name.
  // "\A\B\c.bin" opens A, then B inside it, then creates c.bin there.
  size_t start = path.empty() || path[0] != u'\\' ? 0 : 1;
  for (size_t end; (end = path.find(u'\\', start)) != std::u16string::npos; start = end + 1) {
    const std::u16string name = path.substr(start, end - start);
    EFI_FILE_PROTOCOL* next = nullptr;
    const EFI_STATUS status = folder->Open(folder, &next, name.c_str(),
                                           EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
                                           EFI_FILE_DIRECTORY);
    // The parent is closed before the status is looked at, so a failed open leaks no folder. The
    // root stays open because it belongs to the caller.
    if (folder != root) folder->Close(folder);
    if (EFI_ERROR(status)) return status;
    folder = next;
  }
  const std::u16string name = path.substr(start);
  const EFI_STATUS status =
      folder->Open(folder, file, name.c_str(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
  if (folder != root) folder->Close(folder);
  return status;
}

// Writes the file on the first volume with a file system (the system partition), replacing it.
EFI_STATUS WriteToVolume(const std::u16string& path, const VOID* data, UINTN size) {
  EFI_BOOT_SERVICES* bs = Platform::Current().BootServices();
  VOID* interface = nullptr;
  // A platform without a file system is not an error: WriteFile has already kept the contents in
  // savedFiles, and the save counts as successful.
  if (EFI_ERROR(bs->LocateProtocol(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &interface))) return EFI_SUCCESS;
  auto* fileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(interface);
  EFI_FILE_PROTOCOL* root = nullptr;
  EFI_STATUS status = fileSystem->OpenVolume(fileSystem, &root);
  if (EFI_ERROR(status)) return status;
  EFI_FILE_PROTOCOL* file = nullptr;
  // The first call opens an existing file or creates an empty one, which gives Delete a handle to
  // work on. Delete also closes that handle, so the file has to be created again before writing.
  status = CreateFile(root, path, &file);
  if (!EFI_ERROR(status)) {
    status = file->Delete(file);  // a fresh file: no tail of an older, longer copy
    if (status == EFI_SUCCESS) status = CreateFile(root, path, &file);
  }
  if (!EFI_ERROR(status)) {
    UINTN written = size;
    status = file->Write(file, &written, const_cast<VOID*>(data));
    // The file is closed even when the write failed. The close status is used only if the write
    // succeeded, so the first error is the one returned.
    const EFI_STATUS closed = file->Close(file);
    if (!EFI_ERROR(status)) status = closed;
  }
  root->Close(root);
  return status;
}

EFI_STATUS EFIAPI WriteFile(UINT32 Target, UINTN, UINTN, const CHAR16* Path, const VOID* Data, UINTN Size) {
  if (Target != FILE_SAVE_SYSTEM_PARTITION || Path == nullptr || (Data == nullptr && Size != 0))
    return EFI_INVALID_PARAMETER;
  const auto* bytes = static_cast<const UINT8*>(Data);
  // Recorded before the volume is touched, so the entry exists even if the write below fails.
  // Saving to the same path again replaces the earlier contents.
  CurrentUsbCameras().savedFiles[Path] = std::vector<UINT8>(bytes, bytes + Size);
  return WriteToVolume(Path, Data, Size);
}

// Each call starts from a null handle and so creates a new one. A failure aborts the process,
// because continuing would leave the test running on an incomplete platform.
void Install(Platform& platform, const EFI_GUID& guid, VOID* interface) {
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status =
      platform.BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install a camera component (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
}

}  // namespace

RealtekController* UsbCameras::FirstRealtek() const {
  for (const UsbCameraSlot& slot : cameras)
    if (auto* realtek = dynamic_cast<RealtekController*>(slot.device.get())) return realtek;
  return nullptr;
}

// The handler gets a pointer straight into the record's bytes, so changes it makes there are
// visible to the caller afterwards.
EFI_STATUS UsbCameras::CallHandler(size_t index, std::vector<UINT8>& record) const {
  if (index >= registrations.size()) return EFI_NOT_FOUND;
  return registrations[index].handler(reinterpret_cast<CAMERA_UPDATE_RECORD*>(record.data()));
}

UsbCameras& InstallUsbCameras(Platform& platform, const UsbCameraOptions& options) {
  gCameras = std::make_unique<UsbCameras>();
  gCameras->cameras = options.cameras;
  gCameras->flashDir = options.flashDir;
  for (UsbCameraSlot& slot : gCameras->cameras) {
    if (!options.flashDir.empty()) LoadCameraFlash(options.flashDir, slot);
    slot.device->ForgetHandles();
    for (unsigned i = 0; i < slot.handles; ++i) slot.device->Publish(platform, static_cast<UINT8>(i));
  }
  if (options.cameraLocation) {
    gLocation = {LocationReserved, GetLocation};
    Install(platform, CAMERA_LOCATION_PROTOCOL_GUID, &gLocation);
  }
  if (options.updateFramework) InstallUpdateFramework(platform);
  if (options.updateNotice) {
    for (UPDATE_NOTICE_RESERVED& slot : gNotice.Reserved) slot = NoticeReserved;
    gNotice.Notify = Notify;
    Install(platform, UPDATE_NOTICE_PROTOCOL_GUID, &gNotice);
  }
  if (options.fileSave) {
    gFileSave.WriteFile = WriteFile;
    Install(platform, FILE_SAVE_PROTOCOL_GUID, &gFileSave);
  }
  if (options.realtekFmpDriver) AddRealtekFmpDriver(platform);
  return *gCameras;
}

UsbCameras& CurrentUsbCameras() {
  if (!gCameras) {
    std::fprintf(stderr, "velk: no USB cameras installed (host::InstallUsbCameras)\n");
    std::abort();
  }
  return *gCameras;
}

// The interface is null because the install itself is the signal: it triggers the notifications
// registered for this GUID. Each call adds another handle, so the event can be raised repeatedly.
void SignalDeviceScan(Platform& platform) { Install(platform, DEVICE_SCAN_EVENT_GUID, nullptr); }

std::vector<UINT8> MakeUpdateRecord(const EFI_GUID& imageType, UINT32 version, const std::vector<UINT8>& payload) {
  // The record carries the size of the header and the size of the whole record, so a reader can
  // find the payload and its end. With a 100-byte payload the total is the header size plus 100.
  CAMERA_UPDATE_RECORD header{imageType, sizeof(CAMERA_UPDATE_RECORD), 0,
                              static_cast<UINT32>(sizeof(CAMERA_UPDATE_RECORD) + payload.size()), version};
  std::vector<UINT8> record(sizeof(header) + payload.size());
  std::memcpy(record.data(), &header, sizeof(header));
  // Skipped for an empty payload because data() may then be null, which memcpy does not allow even
  // for zero bytes.
  if (!payload.empty()) std::memcpy(record.data() + sizeof(header), payload.data(), payload.size());
  return record;
}

}  // namespace host

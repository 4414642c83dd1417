#include "platform/host/usb/update_framework.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/core/trace.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/usb/camera_flash_store.h"
#include "platform/host/usb/update_progress_page.h"
#include "platform/host/variables/variable_store.h"

namespace host {
namespace {

FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL gFramework;

std::string Hex(UINT64 value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Text(const CHAR16* text) { return text ? std::u16string(text) : std::u16string(); }

void TraceLine(const std::string& detail) { Platform::Current().TraceLog().Line("update-framework", detail); }

std::string TypeName(const EFI_GUID& guid) { return Platform::Current().TraceLog().GuidName(guid); }

// The platform language ("PlatformLang"), en-US when it is not set.
std::string PlatformLanguage(Platform& platform) {
  const VariableRecord* record = platform.Variables().Find(u"PlatformLang", EFI_GLOBAL_VARIABLE);
  if (record == nullptr || record->data.empty()) return "en-US";
  return std::string(record->data.begin(), record->data.end()).c_str();
}

// String `id` of the package list `guid` in the platform language, else en-US; empty when
// there is none.
std::u16string PackageString(Platform& platform, const EFI_GUID& guid, UINT16 id) {
  for (const HiiPackageListInfo& list : ListHiiPackageLists(platform)) {
    if (list.guid != guid) continue;
    for (const std::string& language : {PlatformLanguage(platform), std::string("en-US")})
      if (auto text = GetHiiString(platform, list.handle, id, language)) return *text;
  }
  return u"";
}

EFI_STATUS EFIAPI RegisterDevice(const EFI_GUID* ImageTypeId, UINT32 DeviceType, UINT32 VendorValue,
                                 UINT32 InstanceCount, UINT32 Capabilities, UINT32 Attributes, const CHAR8* ImageName,
                                 const CHAR8* VendorName, CAMERA_UPDATE_HANDLER Handler) {
  if (ImageTypeId == nullptr || Handler == nullptr) return EFI_INVALID_PARAMETER;
  FrameworkRegistration registration{*ImageTypeId, DeviceType, VendorValue, InstanceCount, Capabilities, Attributes,
                                     ImageName ? ImageName : "", VendorName ? VendorName : "", Handler};
  TraceLine("register-device " + TypeName(*ImageTypeId) + " \"" + registration.imageName + "\" vendor \"" +
            registration.vendorName + "\" value=" + Hex(VendorValue) + " attributes=" + Hex(Attributes));
  CurrentUsbCameras().registrations.push_back(std::move(registration));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowProgress(const EFI_GUID* StringPackageGuid, UINT16 TitleStringId, UINT16 LineStringId,
                               UINT16 NoteStringId, UINT16 DeviceStringId, const CHAR16* CurrentVersionText,
                               const CHAR16* NewVersionText, UINTN Percent, UINTN) {
  const EFI_GUID strings = StringPackageGuid ? *StringPackageGuid : EFI_GUID{};
  FrameworkProgress progress{strings, TitleStringId, LineStringId, NoteStringId, DeviceStringId,
                             Text(CurrentVersionText), Text(NewVersionText), Percent};
  TraceLine("show-progress " + std::to_string(Percent) + "% " + Utf8(progress.currentVersion) + " -> " +
            Utf8(progress.newVersion));
  Platform& platform = Platform::Current();
  UpdateProgressPage page;
  page.title = PackageString(platform, strings, TitleStringId);
  page.device = PackageString(platform, strings, DeviceStringId);
  page.line = PackageString(platform, strings, LineStringId);
  page.note = PackageString(platform, strings, NoteStringId);
  page.currentVersion = progress.currentVersion;
  page.newVersion = progress.newVersion;
  page.percent = Percent;
  DrawUpdateProgressPage(platform, page);
  CurrentUsbCameras().progress.push_back(std::move(progress));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FrameworkReserved() { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI SetUpdateState(const EFI_GUID* ImageTypeId, UINT32 NewVersion, UINT32 State, UINT32 Value) {
  if (ImageTypeId == nullptr) return EFI_INVALID_PARAMETER;
  const char* name = State == UPDATE_STATE_STARTED ? " (started)" : State == UPDATE_STATE_DONE ? " (done)" : "";
  TraceLine("set-update-state " + TypeName(*ImageTypeId) + " version=" + Hex(NewVersion) + " state=" +
            std::to_string(State) + name + " value=" + Hex(Value));
  CurrentUsbCameras().states.push_back({*ImageTypeId, NewVersion, State, Value});
  return EFI_SUCCESS;
}

}  // namespace

void InstallUpdateFramework(Platform& platform) {
  gFramework.RegisterDevice = RegisterDevice;
  gFramework.ShowProgress = ShowProgress;
  for (FW_UPDATE_RESERVED& slot : gFramework.Reserved) slot = FrameworkReserved;
  gFramework.SetUpdateState = SetUpdateState;
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gFramework);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the update framework (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
}

CameraUpdateOutcome DeliverCameraUpdate(UsbCameras& cameras, const CameraUpdateDelivery& delivery) {
  CameraUpdateOutcome outcome;
  size_t index = 0;
  while (index < cameras.registrations.size() && cameras.registrations[index].imageType != delivery.imageType) ++index;
  TraceLine("deliver " + TypeName(delivery.imageType) + " version=" + Hex(delivery.version) +
            " size=" + std::to_string(delivery.image.size()));
  if (index == cameras.registrations.size()) {
    TraceLine("deliver: no device of this image type is registered");
    return outcome;
  }
  outcome.handlerFound = true;
  std::vector<std::vector<UINT8>> before;
  for (const UsbCameraSlot& slot : cameras.cameras)
    before.push_back(slot.device->FirmwareFlash() ? *slot.device->FirmwareFlash() : std::vector<UINT8>());
  const size_t statesBefore = cameras.states.size();

  std::vector<UINT8> record = MakeUpdateRecord(delivery.imageType, delivery.version,
                                               MakeUpdateRecord(delivery.imageType, delivery.version, delivery.image));
  outcome.handlerStatus = cameras.CallHandler(index, record);

  for (size_t i = statesBefore; i < cameras.states.size(); ++i)
    if (cameras.states[i].state == UPDATE_STATE_DONE) ++outcome.camerasUpdated;
  for (size_t i = 0; i < cameras.cameras.size(); ++i) {
    const UsbCameraSlot& slot = cameras.cameras[i];
    const std::vector<UINT8>* flash = slot.device->FirmwareFlash();
    if (flash == nullptr) continue;
    if (*flash == before[i]) continue;
    outcome.flashChanged.push_back(CameraFlashName(slot));
    if (!cameras.flashDir.empty() && !SaveCameraFlash(cameras.flashDir, slot))
      outcome.flashNotSaved.push_back(CameraFlashName(slot));
  }
  TraceLine("deliver: handler returned " + Hex(outcome.handlerStatus) + ", " + std::to_string(outcome.camerasUpdated) +
            " device(s) done, " + std::to_string(outcome.flashChanged.size()) + " flash(es) changed");
  return outcome;
}

}  // namespace host

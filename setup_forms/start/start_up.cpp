// Driver entry of SetupFormsDxe: publishes the four form sets with their driver handles,
// the strings-only package list and the two lookup protocols, seeds the display flags and
// arms the system-information build and the end-of-DXE refresh.
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/device_path.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "setup_forms/actions/config_access.h"
#include "setup_forms/start/display_flags.h"
#include "setup_forms/start/form_packages.h"
#include "setup_forms/start/lookup_protocols.h"
#include "setup_forms/start/platform_support.h"
#include "setup_forms/services/platform_queries.h"
#include "setup_forms/system_info/build.h"
#include "uefi/protocol/device_path.h"
#include "velk/setup_forms_platform.h"

SETUP_FORMSET_CONTEXT* mFormSetContexts = nullptr;
EFI_HII_HANDLE mSetupFormsStringsHandle = nullptr;

namespace {

// In registration order (SETUP_FORMSET_INDEX).
constexpr const EFI_GUID* kFormSetGuids[SetupFormSetCount] = {
    &SETUP_UEFI_DRIVERS_FORMSET_GUID,
    &SETUP_ADVANCED_FORMSET_GUID,
    &SETUP_SECURITY_FORMSET_GUID,
    &SETUP_MAIN_FORMSET_GUID,
};

#pragma pack(push, 1)
struct FORMSET_DEVICE_PATH {
  VENDOR_DEVICE_PATH Vendor;  // vendor GUID = form-set GUID
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)
static_assert(sizeof(FORMSET_DEVICE_PATH) == 24);

constexpr FORMSET_DEVICE_PATH kFormSetDevicePathTemplate = {
    {{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}}, {}},
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {END_DEVICE_PATH_LENGTH, 0}},
};

EFI_HANDLE mLookupHandle = nullptr;

// Publishes form set Index: its handle with device path and configuration access, then its
// package list. Stops at the first failure.
EFI_STATUS PublishFormSet(UINTN Index, VOID* framedStrings) {
  SETUP_FORMSET_CONTEXT& context = mFormSetContexts[Index];
  // The device path lives as long as the handle: it is never freed.
  auto* devicePath = static_cast<FORMSET_DEVICE_PATH*>(
      AllocateCopyPool(sizeof(kFormSetDevicePathTemplate), &kFormSetDevicePathTemplate));
  if (devicePath == nullptr) return EFI_OUT_OF_RESOURCES;
  devicePath->Vendor.Guid = *kFormSetGuids[Index];
  context.Signature = SETUP_FORMSET_CONTEXT_SIGNATURE;
  context.ConfigAccess.ExtractConfig = SetupFormsExtractConfig;
  context.ConfigAccess.RouteConfig = SetupFormsRouteConfig;
  context.ConfigAccess.Callback = SetupFormsCallback;
  context.FormSetGuid = *kFormSetGuids[Index];
  EFI_STATUS status = gBS->InstallMultipleProtocolInterfaces(&context.DriverHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID,
                                                             devicePath, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID,
                                                             &context.ConfigAccess, nullptr);
  if (EFI_ERROR(status)) return status;
  PoolPtr<VOID> framedForms(NewFramedFormPackage(Index));
  if (!framedForms || framedStrings == nullptr) return EFI_OUT_OF_RESOURCES;
  context.HiiHandle = HiiAddPackages(kFormSetGuids[Index], context.DriverHandle, framedStrings, framedForms.Get(),
                                     nullptr);
  return context.HiiHandle != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

// Both events fire once: the build when the platform installs its trigger, the refresh at
// end of DXE.
EFI_STATUS ArmEvents() {
  EFI_EVENT sysInfo = nullptr;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, BuildSystemInformation, mFormSetContexts,
                                       &sysInfo);
  if (!EFI_ERROR(status)) {
    VOID* registration = nullptr;
    gBS->RegisterProtocolNotify(&SYSINFO_TRIGGER_PROTOCOL_GUID, sysInfo, &registration);
  }
  EFI_EVENT endOfDxe = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RefreshPlatformSupportAtEndOfDxe, nullptr,
                            &EFI_END_OF_DXE_EVENT_GROUP_GUID, &endOfDxe);
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE /*ImageHandle*/, EFI_SYSTEM_TABLE* /*SystemTable*/) {
  mFormSetContexts = nullptr;
  mSetupFormsStringsHandle = nullptr;
  mLookupHandle = nullptr;
  WatchForReportGate();

  mFormSetContexts =
      static_cast<SETUP_FORMSET_CONTEXT*>(AllocateZeroPool(SetupFormSetCount * sizeof(SETUP_FORMSET_CONTEXT)));
  if (mFormSetContexts == nullptr) return EFI_OUT_OF_RESOURCES;

  PoolPtr<VOID> framedStrings(NewFramedStringPackages());
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN index = 0; index < SetupFormSetCount && !EFI_ERROR(status); ++index)
    status = PublishFormSet(index, framedStrings.Get());

  // The dialogs need the strings even when a form set could not be published.
  if (framedStrings)
    mSetupFormsStringsHandle = HiiAddPackages(&SETUP_FORMS_STRINGS_GUID, nullptr, framedStrings.Get(), nullptr);
  if (!EFI_ERROR(status) && mSetupFormsStringsHandle == nullptr) status = EFI_OUT_OF_RESOURCES;
  framedStrings.Reset();

  InstallLookupProtocols(&mLookupHandle);
  WritePlatformSupport();
  SeedDisplayFlags();

  if (EFI_ERROR(status)) return status;
  return ArmEvents();
}

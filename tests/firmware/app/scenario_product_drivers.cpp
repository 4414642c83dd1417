// Scenario "product_drivers_start": SetupFormsDxe.efi, CameraFwDxe.efi and OsRecoveryDxe.efi
// loaded in real firmware start as the dispatcher would start them: the form sets reach the
// firmware's own HII database behind driver handles with configuration access, the camera
// driver marks the boot as a full one (no camera record yet), and the recovery protocol
// answers. Nothing of this firmware is ours, so the drivers see only what the real one offers.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/hii_config_access.h"
#include "uefi/protocol/hii_database.h"
#include "velk/fast_boot.h"
#include "velk/os_recovery.h"
#include "velk/setup_forms.h"

namespace {

// Without a handle this asks whether the protocol exists anywhere in the system; with one, whether
// it is on that handle. The interface pointer is discarded.
bool IsInstalled(const EFI_GUID& Protocol, EFI_HANDLE Handle = nullptr) {
  VOID* found = nullptr;
  if (Handle != nullptr) return !EFI_ERROR(gBS->HandleProtocol(Handle, &Protocol, &found));
  return !EFI_ERROR(gBS->LocateProtocol(&Protocol, nullptr, &found));
}

// The size of the package list's forms packages as the firmware exports it; 0 when none.
UINTN ExportedFormsBytes(EFI_HII_HANDLE List) {
  VOID* found = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &found))) return 0;
  auto* database = static_cast<EFI_HII_DATABASE_PROTOCOL*>(found);
  UINTN size = 0;
  // The first call offers no room and is expected to fail with EFI_BUFFER_TOO_SMALL, leaving the
  // needed size in size. Any other result gives 0.
  if (database->ExportPackageLists(database, List, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return 0;
  PoolPtr<UINT8> buffer = PoolPtr<UINT8>::AllocateZeroed(size);
  if (!buffer || EFI_ERROR(database->ExportPackageLists(
                     database, List, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(buffer.Get()))))
    return 0;
  UINTN forms = 0;
  const auto* header = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(buffer.Get());
  // Packages lie back to back after the 20-byte list header: a first package of 100 bytes puts the
  // next at offset 120. The condition makes sure a whole package header still fits before it is
  // read.
  for (UINTN offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER); offset + sizeof(EFI_HII_PACKAGE_HEADER) <= header->PackageLength;) {
    const auto* package = reinterpret_cast<const EFI_HII_PACKAGE_HEADER*>(buffer.Get() + offset);
    // A length shorter than the header ends the walk too; a length of 0 would otherwise leave
    // offset unchanged and loop forever.
    if (package->Type == EFI_HII_PACKAGE_END || package->Length < sizeof(EFI_HII_PACKAGE_HEADER)) break;
    if (package->Type == EFI_HII_PACKAGE_FORMS) forms += package->Length;
    offset += package->Length;
  }
  return forms;
}

// Compares three views of each form set: the firmware's HII database, the driver's own handle
// protocol, and the protocols on the driver handle behind the package list.
void CheckFormSets(CheckList& Check) {
  struct FORM_SET {
    const EFI_GUID* Guid;
    const CHAR8* Name;
  };
  constexpr FORM_SET kFormSets[] = {{&SETUP_UEFI_DRIVERS_FORMSET_GUID, "UEFI Drivers"},
                                    {&SETUP_ADVANCED_FORMSET_GUID, "Advanced"},
                                    {&SETUP_SECURITY_FORMSET_GUID, "Security"},
                                    {&SETUP_MAIN_FORMSET_GUID, "Main"}};
  VOID* found = nullptr;
  if (!Check(!EFI_ERROR(gBS->LocateProtocol(&SETUP_FORMSET_HANDLE_PROTOCOL_GUID, nullptr, &found)),
             "SETUP_FORMSET_HANDLE_PROTOCOL is installed"))
    return;
  auto* formSets = static_cast<SETUP_FORMSET_HANDLE_PROTOCOL*>(found);
  for (const FORM_SET& formSet : kFormSets) {
    PoolPtr<EFI_HII_HANDLE> lists(HiiGetHiiHandles(formSet.Guid));
    // The handle list ends with a null entry, so exactly one match means a handle followed by
    // null. The order of the tests keeps lists[1] from being read when the list is empty.
    const bool one = lists && lists[0] != nullptr && lists[1] == nullptr;
    HarnessLog("form set %a: %a", formSet.Name, one ? "one package list" : "not found once");
    // A form set that is missing or registered twice is recorded, and the loop goes on to the
    // next.
    if (!Check(one, "the form set is in the firmware's HII database once")) continue;
    Check(formSets->GetFormSetHiiHandle(formSet.Guid) == lists[0], "GetFormSetHiiHandle answers its HII handle");
    const UINTN forms = ExportedFormsBytes(lists[0]);
    HarnessLog("form set %a: %d bytes of forms", formSet.Name, static_cast<int>(forms));
    Check(forms > 0, "the firmware exports its forms package");
    // Stays null if either call below fails, which then shows up in the check on the driver
    // handle.
    EFI_HANDLE driver = nullptr;
    VOID* db = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &db))) {
      auto* database = static_cast<EFI_HII_DATABASE_PROTOCOL*>(db);
      database->GetPackageListHandle(database, lists[0], &driver);
    }
    // The null test has to come first: given a null handle, IsInstalled would search the whole
    // system and could succeed on someone else's protocol.
    Check(driver != nullptr && IsInstalled(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, driver) &&
              IsInstalled(EFI_DEVICE_PATH_PROTOCOL_GUID, driver),
          "its driver handle carries configuration access and a device path");
  }
  // A GUID that no form set uses, to show that the lookup compares GUIDs and does not answer with
  // just any handle.
  const EFI_GUID unknown = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  Check(formSets->GetFormSetHiiHandle(&unknown) == nullptr, "an unknown form-set GUID has no handle");
  PoolPtr<EFI_HII_HANDLE> strings(HiiGetHiiHandles(&SETUP_FORMS_STRINGS_GUID));
  // Here one handle or more is enough, unlike the form sets, which have to be registered exactly
  // once.
  Check(strings && strings[0] != nullptr, "the strings-only package list is registered");
  Check(IsInstalled(SETUP_STRING_KEY_PROTOCOL_GUID), "SETUP_STRING_KEY_PROTOCOL is installed");
}

// The recovery protocol is called only after it has been found, and its exact refusal status is
// compared, so a different error also fails.
void CheckRecovery(CheckList& Check) {
  VOID* found = nullptr;
  if (!Check(!EFI_ERROR(gBS->LocateProtocol(&OS_RECOVERY_PROTOCOL_GUID, nullptr, &found)),
             "OS_RECOVERY_PROTOCOL is installed"))
    return;
  PoolPtr<EFI_HII_HANDLE> strings(HiiGetHiiHandles(&OS_RECOVERY_FILE_GUID));
  Check(strings && strings[0] != nullptr, "the recovery strings are in the firmware's HII database");
  // This firmware has no recovery policy variable: a request is refused with the variable's
  // status, before any prompt, message or reset.
  UINT8 request[RECOVERY_REQUEST_DATA_SIZE] = {};
  const EFI_STATUS status = static_cast<OS_RECOVERY_PROTOCOL*>(found)->StartRecovery(1, request);
  HarnessLog("StartRecovery(1) without a policy: %r", status);
  Check(status == EFI_NOT_FOUND, "StartRecovery without a policy returns EFI_NOT_FOUND");
}

}  // namespace

void RunProductDriversScenario(CheckList& Check) {
  // Has to run before the drivers start; without it, the later marker check could not show that
  // the marker appeared during this scenario.
  Check(!IsInstalled(FULL_BOOT_MARKER_GUID), "no full-boot marker before the drivers start");
  // Follow-up checks run only when their driver has started, since they look for what its entry
  // installs. A driver that fails does not keep the next one from being tried.
  if (StartFromOwnVolume(Check, u"\\velk\\SetupFormsDxe.efi", "SetupFormsDxe")) CheckFormSets(Check);
  if (StartFromOwnVolume(Check, u"\\velk\\CameraFwDxe.efi", "CameraFwDxe"))
    Check(IsInstalled(FULL_BOOT_MARKER_GUID), "without a camera record the camera driver marks a full boot");
  if (StartFromOwnVolume(Check, u"\\velk\\OsRecoveryDxe.efi", "OsRecoveryDxe")) CheckRecovery(Check);
}

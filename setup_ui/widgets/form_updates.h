// Form packages that drivers publish while the setup browser calls them back: recorded by
// the HII database's ADD_PACK notification and applied when the callback returns.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/hii_database.h"

// Distinct form sets whose updates are kept at a time.
constexpr UINT32 UI_MAX_FORM_UPDATES = 10;

// Registers the ADD_PACK notification for FORMS packages once per database instance.
EFI_STATUS UiRegisterFormUpdates(EFI_HII_DATABASE_PROTOCOL* Database);
// Packages are recorded only between Begin and the matching Apply.
VOID UiBeginFormUpdates();
// Keeps a pool copy of Package when its first opcode is FORM_SET, replacing an update of
// the same form set. EFI_OUT_OF_RESOURCES when an eleventh form set would be kept or the
// copy fails; EFI_SUCCESS (nothing kept) for other packages or outside a callback.
EFI_STATUS UiRecordFormUpdate(const EFI_HII_PACKAGE_HEADER* Package);
// Hands every kept update to the loaded form set of its GUID, which takes the copy and is
// compiled and parsed again; updates of form sets not loaded are dropped. Stops recording.
VOID UiApplyFormUpdates();
// Number of updates kept now.
UINT32 UiPendingFormUpdates();

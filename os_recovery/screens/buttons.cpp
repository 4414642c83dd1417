// The button-label package: shared by firmware components under one GUID, so it is only
// published when nobody did so before.
#include "hii/mRecoveryButtonLabels.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "os_recovery/screens/screens.h"

namespace {

constinit EFI_HII_HANDLE mButtonLabels = nullptr;
constinit UINTN mButtonLabelsGeneration = 0;

EFI_HII_HANDLE ButtonLabelPackage() {
  if (mButtonLabels != nullptr && mButtonLabelsGeneration == gLibGeneration) return mButtonLabels;
  mButtonLabels = nullptr;
  if (EFI_HII_HANDLE* handles = HiiGetHiiHandles(&BUTTON_LABEL_PACKAGE_GUID)) {
    mButtonLabels = handles[0];
    FreePool(handles);
  } else {
    mButtonLabels = PublishStringPackages(&BUTTON_LABEL_PACKAGE_GUID, mRecoveryButtonLabels, mRecoveryButtonLabelsSize);
  }
  mButtonLabelsGeneration = gLibGeneration;
  return mButtonLabels;
}

}  // namespace

CHAR16* ButtonLabelText(EFI_STRING_ID Id) {
  EFI_HII_HANDLE package = ButtonLabelPackage();
  return package != nullptr ? HiiGetString(package, Id, nullptr) : nullptr;
}

// The driver's own string package and the lookup of its texts.
#include "hii/mRecoveryMessages.h"
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "os_recovery/screens/screens.h"
#include "velk/os_recovery.h"

EFI_HII_HANDLE PublishStringPackages(const EFI_GUID* ListGuid, const UINT8* Packages, UINT32 PackagesSize) {
  // HiiAddPackages takes a UINT32 length (counting itself) followed by the package bytes.
  const UINT32 framedSize = sizeof(UINT32) + PackagesSize;
  PoolPtr<UINT8> framed(static_cast<UINT8*>(AllocatePool(framedSize)));
  if (!framed) return nullptr;
  CopyMem(framed.Get(), &framedSize, sizeof(framedSize));
  CopyMem(framed.Get() + sizeof(UINT32), Packages, PackagesSize);
  return HiiAddPackages(ListGuid, nullptr, framed.Get(), nullptr);
}

EFI_STATUS RegisterRecoveryStrings() {
  mRecoveryStrings = PublishStringPackages(&OS_RECOVERY_FILE_GUID, mRecoveryMessages, mRecoveryMessagesSize);
  return mRecoveryStrings != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

CHAR16* RecoveryText(EFI_STRING_ID Id) {
  if (mRecoveryStrings == nullptr) return nullptr;
  // The platform language when the package has it, else the package's first language;
  // a text missing there is taken in English.
  CHAR16* text = HiiGetString(mRecoveryStrings, Id, nullptr);
  return text != nullptr ? text : HiiGetString(mRecoveryStrings, Id, "en-US");
}

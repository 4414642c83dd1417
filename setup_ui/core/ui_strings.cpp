#include "setup_ui/core/ui_strings.h"

#include "hii/mSetupUiStrings.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "velk/setup_ui_session.h"

EFI_HII_HANDLE UiRegisterStringPackage() {
  // HiiAddPackages takes each argument as a UINT32 length (counting itself) followed by
  // package bytes; the compiled languages go in as one such block.
  constexpr UINT32 framedSize = sizeof(UINT32) + mSetupUiStringsSize;
  PoolPtr<UINT8> framed(static_cast<UINT8*>(AllocatePool(framedSize)));
  if (!framed) return nullptr;
  CopyMem(framed.Get(), &framedSize, sizeof(framedSize));
  CopyMem(framed.Get() + sizeof(UINT32), mSetupUiStrings, mSetupUiStringsSize);
  return HiiAddPackages(&SETUP_UI_PACKAGE_LIST_GUID, nullptr, framed.Get(), nullptr);
}

EFI_HII_HANDLE UiStringPackageHandle() {
  EFI_HII_HANDLE* handles = HiiGetHiiHandles(&SETUP_UI_PACKAGE_LIST_GUID);
  if (handles == nullptr) return nullptr;
  EFI_HII_HANDLE first = handles[0];
  FreePool(handles);
  return first;
}

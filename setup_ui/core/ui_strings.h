// The driver's own string package list (eight strings in 15 languages), published under
// SETUP_UI_PACKAGE_LIST_GUID without a device handle.
#pragma once
#include "uefi/hii_package.h"

// Registers the package list; the HII handle is not kept. NULL on failure.
EFI_HII_HANDLE UiRegisterStringPackage();
// The first package list registered under SETUP_UI_PACKAGE_LIST_GUID, NULL when none.
EFI_HII_HANDLE UiStringPackageHandle();

// The highest string id a package list defines, taken from its exported string packages.
#pragma once
#include "uefi/hii_package.h"

// 0 when the list cannot be exported or holds no strings.
EFI_STRING_ID HiiLastStringId(EFI_HII_HANDLE HiiHandle);

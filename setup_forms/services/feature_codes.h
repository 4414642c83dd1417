// Feature codes: two-character codes the factory writes into "FactoryConfig"
// (FACTORY_DATA_GUID, 250 UTF-16 characters). Codes sit at even character positions only.
#pragma once
#include "uefi/base.h"

constexpr UINTN FACTORY_CONFIG_SIZE = 500;  // bytes

// TRUE when Code (exactly two characters) is in the stored "FactoryConfig". A variable of
// any other size, or one whose first two characters are not both set, holds no code.
BOOLEAN FactoryFeatureCodePresent(const CHAR16* Code);

// The same test on a FactoryConfig image already read (Size in bytes).
BOOLEAN FeatureCodeInFactoryConfig(const CHAR16* Code, const VOID* FactoryConfig, UINTN Size);

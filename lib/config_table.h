// The system table's configuration tables.
#pragma once
#include "uefi/base.h"

// *Table receives the table registered under TableGuid; EFI_NOT_FOUND (and *Table NULL)
// when there is none.
EFI_STATUS EfiGetSystemConfigurationTable(const EFI_GUID* TableGuid, VOID** Table);

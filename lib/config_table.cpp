/*
 * Walks the system table's configuration entries in order and hands back the first whose GUID
 * matches; a missing system table counts as not found.
 */
#include "lib/config_table.h"

#include "lib/globals.h"

EFI_STATUS EfiGetSystemConfigurationTable(const EFI_GUID* TableGuid, VOID** Table) {
  if (TableGuid == nullptr || Table == nullptr) return EFI_INVALID_PARAMETER;
  *Table = nullptr;
  if (gST == nullptr) return EFI_NOT_FOUND;
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i)
    if (gST->ConfigurationTable[i].VendorGuid == *TableGuid) {
      *Table = gST->ConfigurationTable[i].VendorTable;
      return EFI_SUCCESS;
    }
  return EFI_NOT_FOUND;
}

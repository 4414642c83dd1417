/*
 * Keeps one entry per GUID in a vector, where the table pointer decides between adding, replacing
 * and deleting.
 */
#include "platform/host/core/config_tables.h"

#include <algorithm>

namespace host {

EFI_STATUS ConfigurationTables::Install(const EFI_GUID* guid, VOID* table) {
  if (!guid) return EFI_INVALID_PARAMETER;
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const EFI_CONFIGURATION_TABLE& e) { return e.VendorGuid == *guid; });
  if (!table) {
    if (it == entries_.end()) return EFI_NOT_FOUND;
    entries_.erase(it);
  } else if (it != entries_.end()) {
    it->VendorTable = table;
  } else {
    // Growth may move the array, so a pointer from Data() must be fetched again.
    entries_.push_back({*guid, table});
  }
  return EFI_SUCCESS;
}

}  // namespace host

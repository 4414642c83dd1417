// The system table's configuration tables: add, replace and delete by GUID.
#pragma once
#include <vector>

#include "uefi/uefi.h"

namespace host {

class ConfigurationTables {
 public:
  // Table NULL deletes the entry (EFI_NOT_FOUND when there is none).
  EFI_STATUS Install(const EFI_GUID* guid, VOID* table);
  EFI_CONFIGURATION_TABLE* Data() { return entries_.empty() ? nullptr : entries_.data(); }
  UINTN Count() const { return entries_.size(); }

 private:
  std::vector<EFI_CONFIGURATION_TABLE> entries_;
};

}  // namespace host

// The buffer variable stores that the forms packages of a package list declare: what a
// full configuration export asks each driver for.
#pragma once
#include <string>
#include <vector>

#include "platform/host/hii/hii_database.h"

namespace host::hii {

struct VarStoreName {
  EFI_GUID guid;
  std::u16string name;
  UINT16 size;  // bytes of the buffer
  bool SameStore(const VarStoreName& other) const { return guid == other.guid && name == other.name; }
};

// VARSTORE and VARSTORE_EFI opcodes with a name, in the order they appear, without repeats.
std::vector<VarStoreName> BufferVarStores(const PackageListRecord& record);
// The same for every package list registered with `driverHandle`.
std::vector<VarStoreName> BufferVarStoresOf(const HiiDatabase& database, EFI_HANDLE driverHandle);

}  // namespace host::hii

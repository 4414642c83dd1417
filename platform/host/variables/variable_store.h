// UEFI variables of the host platform: the rules of GetVariable, GetNextVariableName and
// SetVariable, volatile variables that last one boot, and non-volatile ones kept in a state
// directory across boots. The core's runtime services forward to this class.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uefi/uefi.h"

namespace host {

// One variable as velk-sim lists it.
struct VariableRecord {
  std::u16string name;
  EFI_GUID guid{};
  UINT32 attributes = 0;
  std::vector<UINT8> data;
};

class VariableStore {
 public:
  // Limits of the store, reported through QueryInfo.
  static constexpr UINT64 kMaxVariableSize = 64 * 1024;      // name + data of one variable
  static constexpr UINT64 kNonVolatileCapacity = 1024 * 1024;  // all non-volatile variables
  static constexpr UINT64 kVolatileCapacity = 1024 * 1024;     // all volatile variables

  // stateDir empty: memory only. Otherwise non-volatile variables are read from (and after
  // each change written atomically to) stateDir/variables.bin; throws std::runtime_error
  // when that file exists but cannot be read or is damaged.
  explicit VariableStore(std::filesystem::path stateDir);

  EFI_STATUS Get(const CHAR16* name, const EFI_GUID* guid, UINT32* attrs, UINTN* size, VOID* data);
  EFI_STATUS GetNextName(UINTN* size, CHAR16* name, EFI_GUID* guid);
  EFI_STATUS Set(const CHAR16* name, const EFI_GUID* guid, UINT32 attrs, UINTN size, const VOID* data);
  EFI_STATUS QueryInfo(UINT32 attrs, UINT64* maxStorage, UINT64* remainingStorage, UINT64* maxVariable) const;

  // Whether Set would store a variable of this name, these attributes (as stored: without
  // EFI_VARIABLE_APPEND_WRITE) and this much data: a name of one or more characters and no
  // NUL, attributes that Set accepts with an access bit, name and data within
  // kMaxVariableSize. EFI_SUCCESS, or the status Set returns. The state file's records pass
  // the same test.
  static EFI_STATUS CheckStoredVariable(const std::u16string& name, UINT32 attrs, UINT64 dataSize);

  // A new boot of the same machine: volatile variables are gone, boot services are back.
  void StartNewBoot();
  // After ExitBootServices: variables without runtime access are hidden, and only
  // runtime-access variables can be written.
  void EnterRuntimePhase() { runtimePhase_ = true; }

  // Listing helpers (velk-sim): every variable, sorted by GUID then name.
  std::vector<VariableRecord> List() const;
  const VariableRecord* Find(const std::u16string& name, const EFI_GUID& guid) const;

  // The file non-volatile variables live in; empty for a memory-only store.
  std::filesystem::path StateFile() const;

 private:
  using Key = std::pair<std::string, std::u16string>;  // GUID bytes, name
  static Key MakeKey(const std::u16string& name, const EFI_GUID& guid);

  UINT64 UsedBytes(bool nonVolatile) const;
  bool Persist() const;  // false when the state file could not be written

  bool Visible(const VariableRecord& rec) const;

  std::filesystem::path stateDir_;
  std::map<Key, VariableRecord> variables_;
  bool runtimePhase_ = false;
};

}  // namespace host

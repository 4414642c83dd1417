#include "platform/host/variables/variable_store.h"

#include <cstring>

#include "platform/host/variables/variable_file.h"

namespace host {
namespace {

constexpr UINT32 kAccessBits = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kKnownBits = EFI_VARIABLE_NON_VOLATILE | kAccessBits | EFI_VARIABLE_HARDWARE_ERROR_RECORD |
                              EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                              EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_APPEND_WRITE;
constexpr UINT32 kAuthenticatedBits =
    EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
constexpr UINT32 kHardwareErrorBits = EFI_VARIABLE_NON_VOLATILE | kAccessBits;

// A name a caller passed in, read up to its terminator but never further than `maxChars`.
// Returns false when no terminator is found within that bound.
bool ReadName(const CHAR16* name, size_t maxChars, std::u16string& out) {
  for (size_t i = 0; i < maxChars; ++i) {
    if (name[i] == 0) {
      out.assign(name, i);
      return true;
    }
  }
  return false;
}

// Counts the name's terminator: a 4-character name with 6 data bytes takes 5 * 2 + 6 = 16.
UINT64 FootprintOf(const VariableRecord& rec) { return (rec.name.size() + 1) * sizeof(CHAR16) + rec.data.size(); }

bool IsNonVolatile(UINT32 attrs) { return (attrs & EFI_VARIABLE_NON_VOLATILE) != 0; }

// Attribute combinations every service refuses.
EFI_STATUS CheckAttributes(UINT32 attrs) {
  // The order decides the error: an unknown bit gives EFI_INVALID_PARAMETER even when an
  // authenticated bit is set too.
  if (attrs & ~kKnownBits) return EFI_INVALID_PARAMETER;
  if (attrs & kAuthenticatedBits) return EFI_UNSUPPORTED;
  if ((attrs & EFI_VARIABLE_RUNTIME_ACCESS) && !(attrs & EFI_VARIABLE_BOOTSERVICE_ACCESS)) return EFI_INVALID_PARAMETER;
  if ((attrs & EFI_VARIABLE_HARDWARE_ERROR_RECORD) && (attrs & kHardwareErrorBits) != kHardwareErrorBits)
    return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS VariableStore::CheckStoredVariable(const std::u16string& name, UINT32 attrs, UINT64 dataSize) {
  if (name.empty() || name.find(u'\0') != std::u16string::npos) return EFI_INVALID_PARAMETER;
  if (attrs & EFI_VARIABLE_APPEND_WRITE) return EFI_INVALID_PARAMETER;  // a way of writing, never stored
  if (EFI_STATUS s = CheckAttributes(attrs); EFI_ERROR(s)) return s;
  if ((attrs & kAccessBits) == 0) return EFI_INVALID_PARAMETER;  // such a write deletes
  if ((name.size() + 1) * sizeof(CHAR16) + dataSize > kMaxVariableSize) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

VariableStore::VariableStore(std::filesystem::path stateDir) : stateDir_(std::move(stateDir)) {
  if (stateDir_.empty()) return;
  for (VariableRecord& rec : ReadVariableFile(StateFile())) {
    // The key must be built before the record is moved from. Records with the same name and GUID
    // overwrite each other, so the last in the file stays.
    Key key = MakeKey(rec.name, rec.guid);
    variables_[std::move(key)] = std::move(rec);
  }
}

std::filesystem::path VariableStore::StateFile() const {
  return stateDir_.empty() ? std::filesystem::path() : stateDir_ / "variables.bin";
}

VariableStore::Key VariableStore::MakeKey(const std::u16string& name, const EFI_GUID& guid) {
  // Sized up front because GUID bytes may be zero and must all count in comparisons.
  std::string guidBytes(sizeof(EFI_GUID), '\0');
  std::memcpy(guidBytes.data(), &guid, sizeof(EFI_GUID));
  return {std::move(guidBytes), name};
}

EFI_STATUS VariableStore::Get(const CHAR16* name, const EFI_GUID* guid, UINT32* attrs, UINTN* size, VOID* data) {
  if (!name || !guid || !size || name[0] == 0) return EFI_INVALID_PARAMETER;
  std::u16string key;
  if (!ReadName(name, kMaxVariableSize / sizeof(CHAR16), key)) return EFI_INVALID_PARAMETER;
  auto it = variables_.find(MakeKey(key, *guid));
  if (it == variables_.end() || !Visible(it->second)) return EFI_NOT_FOUND;
  const VariableRecord& rec = it->second;
  if (attrs) *attrs = rec.attributes;
  // Asking with size 0 and no buffer is how a caller learns the size, so this comes before the
  // null check on data. The attributes are already filled in by then.
  if (*size < rec.data.size()) {
    *size = rec.data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!data) return EFI_INVALID_PARAMETER;
  std::memcpy(data, rec.data.data(), rec.data.size());
  *size = rec.data.size();
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::GetNextName(UINTN* size, CHAR16* name, EFI_GUID* guid) {
  if (!size || !name || !guid) return EFI_INVALID_PARAMETER;
  std::u16string current;
  // size is the capacity of the name buffer in bytes, so it also limits how far the incoming name
  // is read.
  if (!ReadName(name, *size / sizeof(CHAR16), current)) return EFI_INVALID_PARAMETER;
  auto it = variables_.begin();
  // An empty name starts the enumeration; any other must be a visible variable, normally the one
  // returned last, and the search goes on after it.
  if (!current.empty()) {
    it = variables_.find(MakeKey(current, *guid));
    if (it == variables_.end() || !Visible(it->second)) return EFI_INVALID_PARAMETER;
    ++it;
  }
  while (it != variables_.end() && !Visible(it->second)) ++it;
  if (it == variables_.end()) return EFI_NOT_FOUND;
  const VariableRecord& next = it->second;
  const UINTN needed = (next.name.size() + 1) * sizeof(CHAR16);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(name, next.name.c_str(), needed);
  *guid = next.guid;
  *size = needed;
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::Set(const CHAR16* name, const EFI_GUID* guid, UINT32 attrs, UINTN size, const VOID* data) {
  if (!name || !guid || name[0] == 0) return EFI_INVALID_PARAMETER;
  if (size != 0 && !data) return EFI_INVALID_PARAMETER;
  if (EFI_STATUS s = CheckAttributes(attrs); EFI_ERROR(s)) return s;
  std::u16string varName;
  if (!ReadName(name, kMaxVariableSize / sizeof(CHAR16), varName)) return EFI_INVALID_PARAMETER;

  const bool append = (attrs & EFI_VARIABLE_APPEND_WRITE) != 0;
  const UINT32 stored = attrs & ~EFI_VARIABLE_APPEND_WRITE;
  Key key = MakeKey(varName, *guid);
  auto it = variables_.find(key);
  if (runtimePhase_ && it != variables_.end() && !Visible(it->second)) return EFI_INVALID_PARAMETER;
  if (runtimePhase_ && (stored & kAccessBits) != 0 && !(stored & EFI_VARIABLE_RUNTIME_ACCESS))
    return EFI_INVALID_PARAMETER;
  const bool exists = it != variables_.end();

  // No access attribute (attributes 0 among them) deletes, as does a plain write of no data.
  if ((stored & kAccessBits) == 0 || (size == 0 && !append)) {
    if (!exists) return EFI_NOT_FOUND;
    if ((stored & kAccessBits) != 0 && stored != it->second.attributes) return EFI_INVALID_PARAMETER;
    VariableRecord removed = std::move(it->second);
    variables_.erase(it);
    if (IsNonVolatile(removed.attributes) && !Persist()) {
      variables_[std::move(key)] = std::move(removed);
      return EFI_DEVICE_ERROR;
    }
    return EFI_SUCCESS;
  }

  if (exists && stored != it->second.attributes) return EFI_INVALID_PARAMETER;
  if (append && size == 0) return EFI_SUCCESS;  // appending nothing changes nothing

  const UINT64 oldFootprint = exists ? FootprintOf(it->second) : 0;
  const UINT64 oldData = exists && append ? it->second.data.size() : 0;
  if (EFI_STATUS s = CheckStoredVariable(varName, stored, oldData + size); EFI_ERROR(s)) return s;
  const UINT64 newFootprint = (varName.size() + 1) * sizeof(CHAR16) + oldData + size;
  const UINT64 capacity = IsNonVolatile(stored) ? kNonVolatileCapacity : kVolatileCapacity;
  if (UsedBytes(IsNonVolatile(stored)) - oldFootprint + newFootprint > capacity) return EFI_OUT_OF_RESOURCES;

  std::optional<VariableRecord> previous;
  if (exists) previous = it->second;
  VariableRecord& rec = variables_[key];
  rec.name = varName;
  rec.guid = *guid;
  rec.attributes = stored;
  const UINT8* bytes = static_cast<const UINT8*>(data);
  if (append)
    rec.data.insert(rec.data.end(), bytes, bytes + size);
  else
    rec.data.assign(bytes, bytes + size);

  if (IsNonVolatile(stored) && !Persist()) {
    if (previous)
      rec = std::move(*previous);
    else
      variables_.erase(key);
    return EFI_DEVICE_ERROR;
  }
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::QueryInfo(UINT32 attrs, UINT64* maxStorage, UINT64* remainingStorage,
                                    UINT64* maxVariable) const {
  if (!maxStorage || !remainingStorage || !maxVariable) return EFI_INVALID_PARAMETER;
  if ((attrs & kAccessBits) == 0 || (attrs & EFI_VARIABLE_APPEND_WRITE)) return EFI_INVALID_PARAMETER;
  if (EFI_STATUS s = CheckAttributes(attrs); EFI_ERROR(s)) return s;
  // Only the non-volatile bit picks the pool, so hardware error records share the space of the
  // other non-volatile variables.
  const bool nonVolatile = IsNonVolatile(attrs);
  *maxStorage = nonVolatile ? kNonVolatileCapacity : kVolatileCapacity;
  *remainingStorage = *maxStorage - UsedBytes(nonVolatile);
  *maxVariable = kMaxVariableSize;
  return EFI_SUCCESS;
}

bool VariableStore::Visible(const VariableRecord& rec) const {
  return !runtimePhase_ || (rec.attributes & EFI_VARIABLE_RUNTIME_ACCESS);
}

// Acts like a restart: volatile variables vanish and hidden ones become visible again. The file
// needs no rewrite, as it holds non-volatile records only.
void VariableStore::StartNewBoot() {
  runtimePhase_ = false;
  std::erase_if(variables_, [](const auto& entry) { return !IsNonVolatile(entry.second.attributes); });
}

std::vector<VariableRecord> VariableStore::List() const {
  std::vector<VariableRecord> out;
  out.reserve(variables_.size());
  for (const auto& [key, rec] : variables_) out.push_back(rec);
  return out;
}

// Points into the store, so a later Set can change or remove the record behind the result.
const VariableRecord* VariableStore::Find(const std::u16string& name, const EFI_GUID& guid) const {
  auto it = variables_.find(MakeKey(name, guid));
  return it == variables_.end() ? nullptr : &it->second;
}

UINT64 VariableStore::UsedBytes(bool nonVolatile) const {
  UINT64 used = 0;
  for (const auto& [key, rec] : variables_)
    if (IsNonVolatile(rec.attributes) == nonVolatile) used += FootprintOf(rec);
  return used;
}

bool VariableStore::Persist() const {
  // Without a state directory nothing is written, and reporting success keeps Set from undoing its
  // change.
  if (stateDir_.empty()) return true;
  std::vector<const VariableRecord*> records;
  for (const auto& [key, rec] : variables_)
    if (IsNonVolatile(rec.attributes)) records.push_back(&rec);
  return WriteVariableFile(StateFile(), records);
}

}  // namespace host

/*
 * Keeps package lists in memory under opaque handles and tells registered watchers as packages are
 * created, added, removed or exported. Incoming lists are split into raw packages, turned into
 * StoredPackage objects by LoadPackages, and only then attached to a record in lists_, so a
 * malformed list changes nothing. Watchers run synchronously inside Notify and may call back into
 * the database, even to remove the list being worked on. Code that continues after a notification
 * therefore looks the handle up again instead of relying on an earlier record pointer. Lists and
 * registrations draw their handles from the same counter.
 */
#include "platform/host/hii/hii_database.h"

#include <algorithm>

namespace host::hii {
namespace {

// Closes each exported list. Records hold no end package of their own, so ExportSize and Export
// both account for this one.
constexpr EFI_HII_PACKAGE_HEADER kEndPackage = {sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END};

// The notify types are bit values, so a combination such as NEW_PACK | REMOVE_PACK equals none of
// the four and is refused.
bool IsSingleNotifyType(EFI_HII_DATABASE_NOTIFY_TYPE type) {
  return type == EFI_HII_DATABASE_NOTIFY_NEW_PACK || type == EFI_HII_DATABASE_NOTIFY_REMOVE_PACK ||
         type == EFI_HII_DATABASE_NOTIFY_EXPORT_PACK || type == EFI_HII_DATABASE_NOTIFY_ADD_PACK;
}

// The kind of a package as UpdatePackageList compares them: its type, and for GUID
// packages also the GUID.
struct PackageKind {
  UINT8 type;
  std::optional<EFI_GUID> guid;
  bool operator==(const PackageKind&) const = default;
};
// The GUID is empty for packages without one, so those compare by type alone, while two GUID
// packages match only when their GUIDs do too.
PackageKind KindOf(const Bytes& package) { return {ReadPackageHeader(package.data()).type, GuidOfPackage(package)}; }

// `guid` is dereferenced only for the GUID type, and the caller must supply it then;
// ListPackageLists checks that pairing first. TYPE_ALL matches even a list with no packages.
bool HasPackageOf(const PackageListRecord& record, UINT8 type, const EFI_GUID* guid) {
  if (type == EFI_HII_PACKAGE_TYPE_ALL) return true;
  return std::any_of(record.packages.begin(), record.packages.end(), [&](const auto& package) {
    if (package->Type() != type) return false;
    if (type != EFI_HII_PACKAGE_TYPE_GUID) return true;
    auto packageGuid = GuidOfPackage(package->Data());
    return packageGuid && *packageGuid == *guid;
  });
}

Bytes DevicePathPackage(const Bytes& path) {
  Bytes package(sizeof(EFI_HII_PACKAGE_HEADER));
  // The length covers header and path. `package` holds just the 4-byte header at this point, so a
  // 20-byte path gives a length of 24.
  WritePackageHeader(package.data(), EFI_HII_PACKAGE_DEVICE_PATH, static_cast<UINT32>(package.size() + path.size()));
  package.insert(package.end(), path.begin(), path.end());
  return package;
}

}  // namespace

std::vector<StringPackage*> PackageListRecord::StringPackages() {
  std::vector<StringPackage*> found;
  for (auto& package : packages)
    if (auto* strings = package->Strings()) found.push_back(strings);
  return found;
}

std::vector<const StringPackage*> PackageListRecord::StringPackages() const {
  std::vector<const StringPackage*> found;
  for (const auto& package : packages)
    if (const auto* strings = package->Strings()) found.push_back(strings);
  return found;
}

// Counts the list header, each package and the closing end package. Packages of 40 and 60 bytes
// give 20 + 40 + 60 + 4 = 124. Export writes exactly this many bytes, so the two must change
// together.
UINTN PackageListRecord::ExportSize() const {
  UINTN size = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(EFI_HII_PACKAGE_HEADER);
  for (const auto& package : packages) size += package->Data().size();
  return size;
}

// Stops at the first package that fails to parse and returns its status, leaving the packages
// before it in `out`. Callers pass a local vector and drop it on error. Each element of `raw` must
// hold at least a package header.
EFI_STATUS LoadPackages(const std::vector<Bytes>& raw, std::vector<std::unique_ptr<StoredPackage>>& out) {
  out.clear();
  for (const Bytes& bytes : raw) {
    const UINT8 type = ReadPackageHeader(bytes.data()).type;
    if (type == EFI_HII_PACKAGE_STRINGS) {
      StringPackage strings;
      const EFI_STATUS status = StringPackage::Parse(bytes, strings);
      if (EFI_ERROR(status)) return status;
      out.push_back(std::make_unique<StoredPackage>(std::move(strings)));
    } else if (type == EFI_HII_PACKAGE_IMAGES) {
      ImagePackage images;
      const EFI_STATUS status = ImagePackage::Parse(bytes, images);
      if (EFI_ERROR(status)) return status;
      out.push_back(std::make_unique<StoredPackage>(std::move(images)));
    } else {
      out.push_back(std::make_unique<StoredPackage>(bytes));
    }
  }
  return EFI_SUCCESS;
}

// A null handle finds nothing. The pointer refers to a heap object, so it survives growth of
// lists_ but not removal of the list.
PackageListRecord* HiiDatabase::Find(EFI_HII_HANDLE handle) {
  auto it = std::find_if(lists_.begin(), lists_.end(), [&](const auto& r) { return r->handle == handle; });
  return (handle == nullptr || it == lists_.end()) ? nullptr : it->get();
}

const PackageListRecord* HiiDatabase::Find(EFI_HII_HANDLE handle) const {
  return const_cast<HiiDatabase*>(this)->Find(handle);
}

// Calls the watchers whose notify type, package type and, for GUID registrations, GUID all match.
// The GUID passed to a watcher is a local copy that lives only until this call returns.
void HiiDatabase::Notify(EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HII_HANDLE handle, const Bytes& package) {
  const auto header = reinterpret_cast<const EFI_HII_PACKAGE_HEADER*>(package.data());
  const UINT8 type = ReadPackageHeader(package.data()).type;
  const auto packageGuid = GuidOfPackage(package);
  // A watcher may register or unregister others while it runs: walk a snapshot.
  const std::vector<Registration> registrations = registrations_;
  for (const Registration& r : registrations) {
    if (r.notifyType != notifyType) continue;
    if (r.type != EFI_HII_PACKAGE_TYPE_ALL && r.type != type) continue;
    // RegisterPackageNotify guarantees that a GUID registration carries a GUID, so r.guid can be
    // dereferenced here.
    if (r.type == EFI_HII_PACKAGE_TYPE_GUID && !(packageGuid && *packageGuid == *r.guid)) continue;
    r.function(type, packageGuid ? &*packageGuid : nullptr, header, handle, notifyType);
  }
}

// A watcher may remove the whole list during the notification, so `record` may be gone on return.
// Callers must Find the handle again before using it.
void HiiDatabase::AddPackage(PackageListRecord& record, std::unique_ptr<StoredPackage> package) {
  const StoredPackage* added = package.get();
  const EFI_HII_HANDLE handle = record.handle;
  record.packages.push_back(std::move(package));
  Notify(EFI_HII_DATABASE_NOTIFY_ADD_PACK, handle, added->Data());
}

EFI_STATUS HiiDatabase::NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER* list, EFI_HANDLE driverHandle,
                                       const Bytes* devicePath, EFI_HII_HANDLE* handle) {
  if (list == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  auto parsed = ParsePackageList(list);
  if (!parsed) return EFI_INVALID_PARAMETER;
  // A driver registers a given package list once; others may use the same GUID.
  if (std::any_of(lists_.begin(), lists_.end(),
                  [&](const auto& r) { return r->guid == parsed->guid && r->driverHandle == driverHandle; }))
    return EFI_INVALID_PARAMETER;
  // Appended before loading, so the device path is stored, announced and exported like the
  // caller's own packages, after them in order.
  if (devicePath) parsed->packages.push_back(DevicePathPackage(*devicePath));
  std::vector<std::unique_ptr<StoredPackage>> packages;
  const EFI_STATUS status = LoadPackages(parsed->packages, packages);
  if (EFI_ERROR(status)) return status;

  auto record = std::make_unique<PackageListRecord>();
  // Tokens start at 0x48480000 and step by 0x10, so no list gets a null handle and a removed
  // list's handle does not come to mean a newer one.
  record->handle = reinterpret_cast<EFI_HII_HANDLE>(nextToken_);
  nextToken_ += 0x10;
  record->guid = parsed->guid;
  record->driverHandle = driverHandle;
  const EFI_HII_HANDLE newHandle = record->handle;
  // `record` is moved from here, which is why its handle was saved first. The reference is to the
  // heap object and stays good if a watcher adds further lists.
  PackageListRecord& stored = *lists_.emplace_back(std::move(record));
  *handle = newHandle;
  // Each package is visible in the database by the time its watchers hear of it.
  for (auto& package : packages) {
    const StoredPackage* added = package.get();
    stored.packages.push_back(std::move(package));
    Notify(EFI_HII_DATABASE_NOTIFY_NEW_PACK, newHandle, added->Data());
    if (Find(newHandle) != &stored) break;  // a watcher removed the list
  }
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::RemovePackageList(EFI_HII_HANDLE handle) {
  PackageListRecord* record = Find(handle);
  if (!record) return EFI_NOT_FOUND;
  // Watchers hear of each package while the list still exists.
  std::vector<Bytes> removed;
  for (const auto& package : record->packages) removed.push_back(package->Data());
  for (const Bytes& package : removed) Notify(EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, handle, package);
  // Erases by handle rather than through `record`, since a watcher may already have removed the
  // list. In that case nothing matches and the call still succeeds.
  std::erase_if(lists_, [&](const auto& r) { return r->handle == handle; });
  return EFI_SUCCESS;
}

// Replaces by kind: all stored packages of a kind found in the new list go, other kinds stay, and
// then the new packages are appended. With strings, forms and GUID A stored, an update holding
// strings and GUID B leaves forms, GUID A, the new strings and GUID B. Watchers hear REMOVE_PACK
// for the old ones first, then ADD_PACK for the new ones.
EFI_STATUS HiiDatabase::UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER* list) {
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  if (!Find(handle)) return EFI_NOT_FOUND;
  auto parsed = ParsePackageList(list);
  if (!parsed) return EFI_INVALID_PARAMETER;
  std::vector<std::unique_ptr<StoredPackage>> packages;
  // Loading comes before the first removal, so a package that fails to parse leaves the stored
  // list as it was.
  const EFI_STATUS status = LoadPackages(parsed->packages, packages);
  if (EFI_ERROR(status)) return status;

  std::vector<PackageKind> replaced;
  for (const Bytes& package : parsed->packages) replaced.push_back(KindOf(package));
  auto isReplaced = [&](const auto& package) {
    return std::find(replaced.begin(), replaced.end(), KindOf(package->Data())) != replaced.end();
  };
  // Watchers get copies, so the bytes stay valid even if a callback changes the list.
  std::vector<Bytes> removed;
  for (const auto& package : Find(handle)->packages)
    if (isReplaced(package)) removed.push_back(package->Data());
  for (const Bytes& package : removed) Notify(EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, handle, package);
  PackageListRecord* record = Find(handle);
  if (!record) return EFI_SUCCESS;  // a watcher removed the list
  std::erase_if(record->packages, isReplaced);
  for (auto& package : packages) {
    AddPackage(*record, std::move(package));
    // AddPackage has just run watchers, so the record is looked up afresh, and the loop ends if
    // the list has gone.
    if (!(record = Find(handle))) break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::ListPackageLists(UINT8 type, const EFI_GUID* guid, UINTN* bufferLength,
                                         EFI_HII_HANDLE* handles) const {
  if (bufferLength == nullptr || (*bufferLength > 0 && handles == nullptr)) return EFI_INVALID_PARAMETER;
  // A GUID must be given for the GUID type and for no other.
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> found;
  for (const auto& record : lists_)
    if (HasPackageOf(*record, type, guid)) found.push_back(record->handle);
  if (found.empty()) return EFI_NOT_FOUND;
  // Sizes are in bytes. With 8-byte handles, three matches need 24; an offer of 16 fails, but
  // *bufferLength still reports 24 so that the caller can retry.
  const UINTN needed = found.size() * sizeof(EFI_HII_HANDLE);
  const UINTN offered = *bufferLength;
  *bufferLength = needed;
  if (offered < needed) return EFI_BUFFER_TOO_SMALL;
  std::copy(found.begin(), found.end(), handles);
  return EFI_SUCCESS;
}

void HiiDatabase::Export(const PackageListRecord& record, UINT8* out) {
  EFI_HII_PACKAGE_LIST_HEADER header = {record.guid, static_cast<UINT32>(record.ExportSize())};
  std::memcpy(out, &header, sizeof(header));
  size_t offset = sizeof(header);
  for (const auto& package : record.packages) {
    std::memcpy(out + offset, package->Data().data(), package->Data().size());
    offset += package->Data().size();
  }
  std::memcpy(out + offset, &kEndPackage, sizeof(kEndPackage));
}

// A null handle exports all lists back to back. EXPORT_PACK is reported only after everything has
// been written, so a call that merely asks for the size notifies no one.
EFI_STATUS HiiDatabase::ExportPackageLists(EFI_HII_HANDLE handle, UINTN* bufferSize,
                                           EFI_HII_PACKAGE_LIST_HEADER* buffer) {
  if (bufferSize == nullptr || (*bufferSize > 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<const PackageListRecord*> records;
  if (handle != nullptr) {
    const PackageListRecord* record = Find(handle);
    if (!record) return EFI_NOT_FOUND;
    records.push_back(record);
  } else {
    for (const auto& record : lists_) records.push_back(record.get());
  }
  UINTN needed = 0;
  for (const auto* record : records) needed += record->ExportSize();
  const UINTN offered = *bufferSize;
  *bufferSize = needed;
  if (offered < needed) return EFI_BUFFER_TOO_SMALL;
  auto* out = reinterpret_cast<UINT8*>(buffer);
  std::vector<std::pair<EFI_HII_HANDLE, Bytes>> exported;  // copied before any watcher runs
  size_t offset = 0;
  for (const auto* record : records) {
    Export(*record, out + offset);
    // Follows the layout Export has just written: packages start right after the list header and
    // lie end to end.
    size_t packageOffset = offset + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
    for (const auto& package : record->packages) {
      const size_t size = package->Data().size();
      exported.emplace_back(record->handle, Bytes(out + packageOffset, out + packageOffset + size));
      packageOffset += size;
    }
    // ExportSize includes the end package, so the next list starts directly behind it.
    offset += record->ExportSize();
  }
  for (const auto& [owner, package] : exported) Notify(EFI_HII_DATABASE_NOTIFY_EXPORT_PACK, owner, package);
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::RegisterPackageNotify(UINT8 type, const EFI_GUID* guid, EFI_HII_DATABASE_NOTIFY function,
                                              EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HANDLE* notifyHandle) {
  if (function == nullptr || notifyHandle == nullptr || !IsSingleNotifyType(notifyType))
    return EFI_INVALID_PARAMETER;
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  Registration r{reinterpret_cast<EFI_HANDLE>(nextToken_), type, std::nullopt, function, notifyType};
  nextToken_ += 0x10;
  // The GUID is copied, so the caller's pointer need not outlive the call.
  if (guid) r.guid = *guid;
  registrations_.push_back(r);
  *notifyHandle = r.token;
  return EFI_SUCCESS;
}

EFI_STATUS HiiDatabase::UnregisterPackageNotify(EFI_HANDLE notifyHandle) {
  // Tokens are unique, so at most one registration goes. A Notify already under way walks its own
  // snapshot and does not see the change.
  const auto removed = std::erase_if(registrations_, [&](const auto& r) { return r.token == notifyHandle; });
  return (notifyHandle != nullptr && removed > 0) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS HiiDatabase::GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE* driverHandle) const {
  if (driverHandle == nullptr) return EFI_INVALID_PARAMETER;
  const PackageListRecord* record = Find(handle);
  if (!record) return EFI_NOT_FOUND;
  *driverHandle = record->driverHandle;
  return EFI_SUCCESS;
}

}  // namespace host::hii

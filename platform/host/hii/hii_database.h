// The HII database: package lists under their EFI_HII_HANDLEs, the notifications that
// watch packages come and go, and the lookups the string protocol, configuration routing
// and the simulator build on. Plain C++; the protocol functions forward to it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/host/hii/image_package.h"
#include "platform/host/hii/package_list.h"
#include "platform/host/hii/string_package.h"
#include "uefi/protocol/hii_database.h"

namespace host::hii {

// One package as stored. String and image packages live as their models, which yield
// their bytes.
class StoredPackage {
 public:
  explicit StoredPackage(Bytes bytes) : bytes_(std::move(bytes)) {}
  explicit StoredPackage(StringPackage strings) : strings_(std::move(strings)) {}
  explicit StoredPackage(ImagePackage images) : images_(std::move(images)) {}
  const Bytes& Data() const { return strings_ ? strings_->Encoded() : images_ ? images_->Encoded() : bytes_; }
  UINT8 Type() const { return ReadPackageHeader(Data().data()).type; }
  StringPackage* Strings() { return strings_ ? &*strings_ : nullptr; }
  const StringPackage* Strings() const { return strings_ ? &*strings_ : nullptr; }
  ImagePackage* Images() { return images_ ? &*images_ : nullptr; }

 private:
  Bytes bytes_;
  std::optional<StringPackage> strings_;
  std::optional<ImagePackage> images_;
};

struct PackageListRecord {
  EFI_HII_HANDLE handle;
  EFI_GUID guid;
  EFI_HANDLE driverHandle;
  // unique_ptr keeps a package's bytes in place while notifications run.
  std::vector<std::unique_ptr<StoredPackage>> packages;

  std::vector<StringPackage*> StringPackages();
  std::vector<const StringPackage*> StringPackages() const;
  UINTN ExportSize() const;
};

class HiiDatabase {
 public:
  // devicePath: the driver handle's device path, recorded as a device-path package.
  EFI_STATUS NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER* list, EFI_HANDLE driverHandle,
                            const Bytes* devicePath, EFI_HII_HANDLE* handle);
  EFI_STATUS RemovePackageList(EFI_HII_HANDLE handle);
  EFI_STATUS UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER* list);
  EFI_STATUS ListPackageLists(UINT8 type, const EFI_GUID* guid, UINTN* bufferLength, EFI_HII_HANDLE* handles) const;
  EFI_STATUS ExportPackageLists(EFI_HII_HANDLE handle, UINTN* bufferSize, EFI_HII_PACKAGE_LIST_HEADER* buffer);
  EFI_STATUS RegisterPackageNotify(UINT8 type, const EFI_GUID* guid, EFI_HII_DATABASE_NOTIFY function,
                                   EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HANDLE* notifyHandle);
  EFI_STATUS UnregisterPackageNotify(EFI_HANDLE notifyHandle);
  EFI_STATUS GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE* driverHandle) const;

  // Adds a package to an existing list and reports it to ADD_PACK watchers.
  void AddPackage(PackageListRecord& record, std::unique_ptr<StoredPackage> package);

  PackageListRecord* Find(EFI_HII_HANDLE handle);
  const PackageListRecord* Find(EFI_HII_HANDLE handle) const;
  const std::vector<std::unique_ptr<PackageListRecord>>& Lists() const { return lists_; }

 private:
  struct Registration {
    EFI_HANDLE token;
    UINT8 type;
    std::optional<EFI_GUID> guid;
    EFI_HII_DATABASE_NOTIFY function;
    EFI_HII_DATABASE_NOTIFY_TYPE notifyType;
  };
  void Notify(EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HII_HANDLE handle, const Bytes& package);
  void Export(const PackageListRecord& record, UINT8* out);

  std::vector<std::unique_ptr<PackageListRecord>> lists_;
  std::vector<Registration> registrations_;
  UINTN nextToken_ = 0x4848'0000;  // handles are opaque tokens, never reused
};

// Checks and models the packages of a list: string and image packages are parsed, others kept.
EFI_STATUS LoadPackages(const std::vector<Bytes>& raw, std::vector<std::unique_ptr<StoredPackage>>& out);

}  // namespace host::hii

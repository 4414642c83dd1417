/*
 * Builds, publishes, removes and finds HII package lists through the HII database protocol.
 * Publishing joins the caller's packages into one block: list header, package bodies, end package.
 * Queries first ask the database for a size, then allocate and fetch, and the PoolPtr holders free
 * the memory on each early return.
 */
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"

#include <stdarg.h>

namespace {

constexpr EFI_HII_PACKAGE_HEADER kEndPackage = {sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END};

// Copies the length out because a package is only a byte sequence and may not be aligned for a
// UINT32.
UINT32 PackageLength(const VOID* package) {
  UINT32 length;
  CopyMem(&length, package, sizeof(length));
  return length;
}

// The package-list GUID of a handle, false when it cannot be read.
bool ReadPackageListGuid(EFI_HII_DATABASE_PROTOCOL* database, EFI_HII_HANDLE handle, EFI_GUID* guid) {
  EFI_HII_PACKAGE_LIST_HEADER probe;
  UINTN size = 0;
  if (database->ExportPackageLists(database, handle, &size, &probe) != EFI_BUFFER_TOO_SMALL) return false;
  PoolPtr<EFI_HII_PACKAGE_LIST_HEADER> list(static_cast<EFI_HII_PACKAGE_LIST_HEADER*>(AllocatePool(size)));
  if (!list || EFI_ERROR(database->ExportPackageLists(database, handle, &size, list.Get()))) return false;
  *guid = list->PackageListGuid;
  return true;
}

}  // namespace

EFI_HII_HANDLE HiiAddPackages(const EFI_GUID* PackageListGuid, EFI_HANDLE DeviceHandle, ...) {
  auto* database = HiiDatabase();
  if (PackageListGuid == nullptr || database == nullptr) return nullptr;

  va_list args;
  va_start(args, DeviceHandle);
  // The first pass adds up the size without the length prefixes, which are not published. Packages
  // with lengths 24 and 104 give 20 + 20 + 100 + 4 = 144 bytes, where 20 is the list header and 4
  // the end package.
  UINTN total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + sizeof(kEndPackage);
  bool valid = true;
  while (const VOID* package = va_arg(args, const VOID*)) {
    const UINT32 length = PackageLength(package);
    // A length below the prefix would wrap the sum on the next line, but the total is discarded
    // once valid is false.
    if (length < sizeof(UINT32) + sizeof(EFI_HII_PACKAGE_HEADER)) valid = false;
    total += length - sizeof(UINT32);
  }
  va_end(args);
  // The list header stores the total in 32 bits, so a larger sum cannot be represented.
  if (!valid || total > 0xFFFFFFFF) return nullptr;

  PoolPtr<UINT8> list(static_cast<UINT8*>(AllocatePool(total)));
  if (!list) return nullptr;
  EFI_HII_PACKAGE_LIST_HEADER header = {*PackageListGuid, static_cast<UINT32>(total)};
  CopyMem(list.Get(), &header, sizeof(header));
  UINT8* out = list.Get() + sizeof(header);
  // The argument list was used up by the sizing pass and must be started again for the copy.
  va_start(args, DeviceHandle);
  while (const VOID* package = va_arg(args, const VOID*)) {
    const UINT32 length = PackageLength(package) - sizeof(UINT32);
    CopyMem(out, static_cast<const UINT8*>(package) + sizeof(UINT32), length);
    out += length;
  }
  va_end(args);
  CopyMem(out, &kEndPackage, sizeof(kEndPackage));

  EFI_HII_HANDLE handle = nullptr;
  if (EFI_ERROR(database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.Get()),
                                         DeviceHandle, &handle)))
    return nullptr;
  return handle;
}

VOID HiiRemovePackages(EFI_HII_HANDLE HiiHandle) {
  auto* database = HiiDatabase();
  if (HiiHandle != nullptr && database != nullptr) database->RemovePackageList(database, HiiHandle);
}

EFI_HII_HANDLE* HiiGetHiiHandles(const EFI_GUID* PackageListGuid) {
  auto* database = HiiDatabase();
  if (database == nullptr) return nullptr;
  EFI_HII_HANDLE probe;
  UINTN size = 0;
  if (database->ListPackageLists(database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &size, &probe) != EFI_BUFFER_TOO_SMALL)
    return nullptr;
  // One more slot for the terminating NULL.
  PoolPtr<EFI_HII_HANDLE> handles(static_cast<EFI_HII_HANDLE*>(AllocateZeroPool(size + sizeof(EFI_HII_HANDLE))));
  if (!handles || EFI_ERROR(database->ListPackageLists(database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &size,
                                                       handles.Get())))
    return nullptr;
  const UINTN count = size / sizeof(EFI_HII_HANDLE);
  handles[count] = nullptr;
  // Filters in place: kept never exceeds i, so no unread handle is overwritten. If A and C of A,
  // B, C match, the result is A, C, NULL. Handles whose GUID cannot be read are dropped.
  if (PackageListGuid != nullptr) {
    UINTN kept = 0;
    for (UINTN i = 0; i < count; ++i) {
      EFI_GUID guid;
      if (ReadPackageListGuid(database, handles[i], &guid) && guid == *PackageListGuid) handles[kept++] = handles[i];
    }
    handles[kept] = nullptr;
  }
  if (handles[0] == nullptr) return nullptr;
  return handles.Release();
}

/*
 * Splits a raw package list into separate copies of its packages and converts package headers to
 * and from their packed word. ParsePackageList steps through the list with ReadPackageHeader, and
 * WritePackageHeader builds the same word for packages that are encoded anew. Values are copied
 * out with memcpy, so the input needs no alignment.
 */
#include "platform/host/hii/package_list.h"

#include "platform/host/core/device_path_util.h"

namespace host::hii {

PackageHeader ReadPackageHeader(const UINT8* p) {
  const UINT32 word = ReadUnaligned<UINT32>(p);
  return {EFI_HII_PACKAGE_TYPE(word), EFI_HII_PACKAGE_LENGTH(word)};
}

void WritePackageHeader(UINT8* p, UINT8 type, UINT32 length) {
  // The type takes the top 8 bits and the length the low 24: type 4 with length 0x20 gives
  // 0x04000020.
  const UINT32 word = (static_cast<UINT32>(type) << 24) | (length & 0x00FFFFFF);
  std::memcpy(p, &word, sizeof(word));
}

std::optional<ParsedPackageList> ParsePackageList(const EFI_HII_PACKAGE_LIST_HEADER* list) {
  const auto* base = reinterpret_cast<const UINT8*>(list);
  const UINT32 total = ReadUnaligned<UINT32>(base + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength));
  if (total < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return std::nullopt;
  ParsedPackageList parsed;
  parsed.guid = ReadUnaligned<EFI_GUID>(base);
  size_t offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (offset < total) {
    if (total - offset < sizeof(EFI_HII_PACKAGE_HEADER)) return std::nullopt;
    const PackageHeader header = ReadPackageHeader(base + offset);
    // A length below the header size is refused, since 0 would keep the loop in place. One bad
    // package rejects the whole list.
    if (header.length < sizeof(EFI_HII_PACKAGE_HEADER) || header.length > total - offset) return std::nullopt;
    // Bytes after the END package are ignored. A list that ends exactly after a package, with no
    // END, is accepted too.
    if (header.type == EFI_HII_PACKAGE_END) break;
    parsed.packages.emplace_back(base + offset, base + offset + header.length);
    offset += header.length;
  }
  return parsed;
}

std::optional<EFI_GUID> GuidOfPackage(std::span<const UINT8> package) {
  // The size is checked first because both the header and the GUID are read from these bytes.
  if (package.size() < sizeof(EFI_HII_GUID_PACKAGE_HDR)) return std::nullopt;
  if (ReadPackageHeader(package.data()).type != EFI_HII_PACKAGE_TYPE_GUID) return std::nullopt;
  return ReadUnaligned<EFI_GUID>(package.data() + offsetof(EFI_HII_GUID_PACKAGE_HDR, Guid));
}

Bytes DevicePathBytes(const void* path) {
  const auto* bytes = static_cast<const UINT8*>(path);
  const size_t size = host::DevicePathSize(static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path));
  return Bytes(bytes, bytes + size);
}

}  // namespace host::hii

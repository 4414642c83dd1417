// Reading HII package lists and device paths from raw bytes, with every length checked
// against the bytes that are really there.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "uefi/hii_package.h"

namespace host::hii {

using Bytes = std::vector<UINT8>;

template <typename T>
T ReadUnaligned(const UINT8* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

template <typename T>
void AppendValue(Bytes& out, const T& value) {
  const auto* p = reinterpret_cast<const UINT8*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// Bounds-checked reading of the blocks inside a package.
class ByteReader {
 public:
  ByteReader(std::span<const UINT8> data, size_t offset) : data_(data), offset_(offset) {}
  size_t Offset() const { return offset_; }
  bool Has(size_t n) const { return offset_ <= data_.size() && data_.size() - offset_ >= n; }
  template <typename T>
  std::optional<T> Read() {
    if (!Has(sizeof(T))) return std::nullopt;
    T value = ReadUnaligned<T>(data_.data() + offset_);
    offset_ += sizeof(T);
    return value;
  }
  std::optional<std::span<const UINT8>> Take(size_t n) {
    if (!Has(n)) return std::nullopt;
    offset_ += n;
    return data_.subspan(offset_ - n, n);
  }
  bool Skip(size_t n) { return Take(n).has_value(); }
  // NUL-terminated text of CHAR16 or of bytes; nullopt when the terminator is missing.
  std::optional<std::u16string> ReadUcs2() {
    // The terminator is found first, so that the text is made in one allocation.
    size_t chars = 0;
    for (;; ++chars) {
      if (!Has((chars + 1) * sizeof(CHAR16))) return std::nullopt;
      if (ReadUnaligned<CHAR16>(data_.data() + offset_ + chars * sizeof(CHAR16)) == 0) break;
    }
    std::u16string text(chars, u'\0');
    __builtin_memcpy(text.data(), data_.data() + offset_, chars * sizeof(CHAR16));
    offset_ += (chars + 1) * sizeof(CHAR16);
    return text;
  }
  std::optional<std::string> ReadBytes() {
    std::string text;
    while (auto c = Read<UINT8>()) {
      if (*c == 0) return text;
      text.push_back(static_cast<char>(*c));
    }
    return std::nullopt;
  }

 private:
  std::span<const UINT8> data_;
  size_t offset_;
};

// A package's type and total length from its header word.
struct PackageHeader {
  UINT8 type;
  UINT32 length;
};
PackageHeader ReadPackageHeader(const UINT8* p);
void WritePackageHeader(UINT8* p, UINT8 type, UINT32 length);

// The packages of a package list, each with its header, without the END package.
// nullopt when the list is shorter than its header or a package runs past the list.
struct ParsedPackageList {
  EFI_GUID guid;
  std::vector<Bytes> packages;
};
std::optional<ParsedPackageList> ParsePackageList(const EFI_HII_PACKAGE_LIST_HEADER* list);

// The GUID that names a GUID package (type EFI_HII_PACKAGE_TYPE_GUID); nullopt for other
// packages or a GUID package too short to hold one.
std::optional<EFI_GUID> GuidOfPackage(std::span<const UINT8> package);

// The bytes of a well-formed device path, end node included; empty when it is malformed.
Bytes DevicePathBytes(const void* path);

}  // namespace host::hii

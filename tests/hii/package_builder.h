// Hand-built HII packages for the tests: string packages block by block, and package lists.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "uefi/hii_package.h"

namespace hii_test {

using Bytes = std::vector<UINT8>;

inline void Put8(Bytes& b, UINT8 v) { b.push_back(v); }
// Low byte first, the byte order of the package formats: 0x0102 is stored as 02 01. `Put32` builds
// on this with the low half first.
inline void Put16(Bytes& b, UINT16 v) {
  b.push_back(static_cast<UINT8>(v));
  b.push_back(static_cast<UINT8>(v >> 8));
}
inline void Put32(Bytes& b, UINT32 v) {
  Put16(b, static_cast<UINT16>(v));
  Put16(b, static_cast<UINT16>(v >> 16));
}
// Overwrites four bytes that must already exist; it does not grow the vector.
inline void Put32Into(Bytes& b, size_t offset, UINT32 v) { std::memcpy(&b[offset], &v, 4); }
// Writes 16-bit units and a terminating zero, so an empty string still takes two bytes.
inline void PutText(Bytes& b, const std::u16string& s) {
  for (char16_t c : s) Put16(b, c);
  Put16(b, 0);
}
// Packs the type into the top 8 bits and the size into the low 24. The first four bytes must have
// been reserved, and the call has to follow the last append, since it records the current size.
inline void SetHeader(Bytes& package, UINT8 type) {
  const UINT32 word = (static_cast<UINT32>(type) << 24) | static_cast<UINT32>(package.size());
  std::memcpy(package.data(), &word, 4);
}

// String blocks, appended in order; End() closes the package.
class StringPackageBuilder {
 public:
  explicit StringPackageBuilder(const std::string& language, UINT16 languageNameId = 0) {
    // Reserves the fixed part of the header, up to the language tag at offset 46. Bytes not set
    // below stay zero.
    bytes_.resize(46);
    for (char c : language) bytes_.push_back(static_cast<UINT8>(c));
    bytes_.push_back(0);
    const auto hdrSize = static_cast<UINT32>(bytes_.size());
    // The header size is also the offset of the first string block, so it is stored twice. For
    // "en-US" it is 46 + 5 + 1 = 52.
    std::memcpy(&bytes_[4], &hdrSize, 4);
    std::memcpy(&bytes_[8], &hdrSize, 4);
    std::memcpy(&bytes_[44], &languageNameId, 2);
  }
  // The comma operator runs left to right: the block type is appended first, then the text, and
  // the builder is returned for chaining.
  StringPackageBuilder& Ucs2(const std::u16string& s) { return Block(EFI_HII_SIBT_STRING_UCS2), Text(s); }
  StringPackageBuilder& Ucs2Font(UINT8 font, const std::u16string& s) {
    return Block(EFI_HII_SIBT_STRING_UCS2_FONT), Put8(bytes_, font), Text(s);
  }
  StringPackageBuilder& Strings(const std::vector<std::u16string>& list) {
    Block(EFI_HII_SIBT_STRINGS_UCS2);
    Put16(bytes_, static_cast<UINT16>(list.size()));
    for (const auto& s : list) Text(s);
    return *this;
  }
  StringPackageBuilder& StringsFont(UINT8 font, const std::vector<std::u16string>& list) {
    Block(EFI_HII_SIBT_STRINGS_UCS2_FONT);
    Put8(bytes_, font);
    Put16(bytes_, static_cast<UINT16>(list.size()));
    for (const auto& s : list) Text(s);
    return *this;
  }
  StringPackageBuilder& Scsu(const std::string& s) {
    Block(EFI_HII_SIBT_STRING_SCSU);
    for (char c : s) Put8(bytes_, static_cast<UINT8>(c));
    Put8(bytes_, 0);
    return *this;
  }
  StringPackageBuilder& Skip1(UINT8 n) { return Block(EFI_HII_SIBT_SKIP1), Put8(bytes_, n), *this; }
  StringPackageBuilder& Skip2(UINT16 n) { return Block(EFI_HII_SIBT_SKIP2), Put16(bytes_, n), *this; }
  StringPackageBuilder& Duplicate(UINT16 id) { return Block(EFI_HII_SIBT_DUPLICATE), Put16(bytes_, id), *this; }
  StringPackageBuilder& Ext1(UINT8 type2, const Bytes& payload) {
    Block(EFI_HII_SIBT_EXT1);
    Put8(bytes_, type2);
    // The length counts the block's own three leading bytes and must fit in one byte, so the
    // payload may have at most 252.
    Put8(bytes_, static_cast<UINT8>(3 + payload.size()));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  StringPackageBuilder& Ext4(UINT8 type2, const Bytes& payload) {
    Block(EFI_HII_SIBT_EXT4);
    Put8(bytes_, type2);
    // Here the length field is 32 bits wide, which makes the leading part 1 + 1 + 4 = 6 bytes.
    Put32(bytes_, static_cast<UINT32>(6 + payload.size()));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  // Built in a vector of its own so the length at offset 2 can be filled in afterwards. For the
  // name "Sys" it is 4 + 7 + 8 = 19 bytes.
  StringPackageBuilder& Font(UINT8 id, UINT16 size, UINT32 style, const std::u16string& name) {
    Bytes block;
    Put8(block, EFI_HII_SIBT_EXT2);
    Put8(block, EFI_HII_SIBT_FONT);
    Put16(block, 0);
    Put8(block, id);
    Put16(block, size);
    Put32(block, style);
    PutText(block, name);
    const auto length = static_cast<UINT16>(block.size());
    std::memcpy(&block[2], &length, 2);
    bytes_.insert(bytes_.end(), block.begin(), block.end());
    return *this;
  }
  // Appends bytes unchecked, for blocks the other methods cannot express.
  StringPackageBuilder& Raw(const Bytes& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  // Appends END to the builder itself, so it should be called once, after the last block.
  Bytes End() {
    Put8(bytes_, EFI_HII_SIBT_END);
    return Unterminated();
  }
  // The header is set on a copy, so the builder can go on growing. Used alone, it yields a package
  // with a correct size but no END block.
  Bytes Unterminated() {
    Bytes out = bytes_;
    SetHeader(out, EFI_HII_PACKAGE_STRINGS);
    return out;
  }

 private:
  StringPackageBuilder& Block(UINT8 type) { return Put8(bytes_, type), *this; }
  StringPackageBuilder& Text(const std::u16string& s) { return PutText(bytes_, s), *this; }
  Bytes bytes_;
};

inline Bytes SimplePackage(UINT8 type, const Bytes& payload) {
  // Room for the header, which `SetHeader` fills once the size is known.
  Bytes package(4);
  package.insert(package.end(), payload.begin(), payload.end());
  SetHeader(package, type);
  return package;
}

inline Bytes GuidPackage(const EFI_GUID& guid, const Bytes& payload = {}) {
  Bytes body(reinterpret_cast<const UINT8*>(&guid), reinterpret_cast<const UINT8*>(&guid) + 16);
  body.insert(body.end(), payload.begin(), payload.end());
  return SimplePackage(EFI_HII_PACKAGE_TYPE_GUID, body);
}

// A package list: header, the packages, END.
inline Bytes PackageList(const EFI_GUID& guid, const std::vector<Bytes>& packages) {
  Bytes list(reinterpret_cast<const UINT8*>(&guid), reinterpret_cast<const UINT8*>(&guid) + 16);
  // Holds the place of the total length at offset 16.
  Put32(list, 0);
  for (const auto& p : packages) list.insert(list.end(), p.begin(), p.end());
  Put32(list, (static_cast<UINT32>(EFI_HII_PACKAGE_END) << 24) | 4);
  // Counts everything, the list header and END package included: an empty list is 20 + 4 = 24
  // bytes.
  const auto total = static_cast<UINT32>(list.size());
  std::memcpy(&list[16], &total, 4);
  return list;
}

// A view into the vector, not a copy. A temporary passed here lives until the end of the full
// expression, which covers a single call.
inline const EFI_HII_PACKAGE_LIST_HEADER* AsList(const Bytes& b) {
  return reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(b.data());
}

}  // namespace hii_test

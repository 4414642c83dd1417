/*
 * Walks the IFR opcodes of a package list's forms packages and collects each named buffer store
 * they declare as GUID, name and size. BufferVarStores handles one package list; BufferVarStoresOf
 * runs it over the lists whose driver handle matches and merges the results. Both drop a store
 * whose GUID and name are already collected, so the first declaration decides the size that is
 * kept.
 */
#include "platform/host/hii/ifr_varstores.h"

#include <algorithm>

namespace host::hii {
namespace {

constexpr UINT8 kVarStoreOp = 0x24;
constexpr UINT8 kVarStoreEfiOp = 0x26;
constexpr size_t kVarStoreSizeOffset = 2 + 16 + 2;             // header, GUID, id
constexpr size_t kVarStoreNameOffset = kVarStoreSizeOffset + 2;
constexpr size_t kVarStoreEfiGuidOffset = 2 + 2;               // header, id
constexpr size_t kVarStoreEfiSizeOffset = 2 + 2 + 16 + 4;      // header, id, GUID, attributes
constexpr size_t kVarStoreEfiNameOffset = kVarStoreEfiSizeOffset + 2;

// An empty name and one with no NUL before `end` both give nullopt, so the search stays inside the
// opcode. Each byte becomes one char16_t.
std::optional<std::u16string> AsciiName(const UINT8* begin, const UINT8* end) {
  const UINT8* nul = std::find(begin, end, UINT8{0});
  if (nul == end || nul == begin) return std::nullopt;
  return std::u16string(begin, nul);
}

}  // namespace

std::vector<VarStoreName> BufferVarStores(const PackageListRecord& record) {
  std::vector<VarStoreName> stores;
  for (const auto& package : record.packages) {
    if (package->Type() != EFI_HII_PACKAGE_FORMS) continue;
    const Bytes& data = package->Data();
    size_t offset = sizeof(EFI_HII_PACKAGE_HEADER);
    while (data.size() - offset >= 2) {
      const UINT8* op = data.data() + offset;
      // The low seven bits are the length of the whole opcode, header included; the top bit is the
      // scope flag. 0x97 gives 23.
      const size_t length = op[1] & 0x7F;
      // A length of 0 would keep the loop on the same opcode for ever. A bad length ends this
      // package only; stores found so far stay.
      if (length < 2 || length > data.size() - offset) break;
      std::optional<VarStoreName> store;
      // The comparison is strict so that at least one name byte exists: the name starts at 22, so
      // 23 is the shortest length accepted.
      if (op[0] == kVarStoreOp && length > kVarStoreNameOffset) {
        if (auto name = AsciiName(op + kVarStoreNameOffset, op + length))
          store = VarStoreName{ReadUnaligned<EFI_GUID>(op + 2), std::move(*name),
                               ReadUnaligned<UINT16>(op + kVarStoreSizeOffset)};
      } else if (op[0] == kVarStoreEfiOp && length > kVarStoreEfiNameOffset) {
        if (auto name = AsciiName(op + kVarStoreEfiNameOffset, op + length))
          store = VarStoreName{ReadUnaligned<EFI_GUID>(op + kVarStoreEfiGuidOffset), std::move(*name),
                               ReadUnaligned<UINT16>(op + kVarStoreEfiSizeOffset)};
      }
      if (store && std::none_of(stores.begin(), stores.end(), [&](const auto& s) { return s.SameStore(*store); }))
        stores.push_back(*store);
      offset += length;
    }
  }
  return stores;
}

std::vector<VarStoreName> BufferVarStoresOf(const HiiDatabase& database, EFI_HANDLE driverHandle) {
  std::vector<VarStoreName> stores;
  for (const auto& record : database.Lists()) {
    if (driverHandle == nullptr || record->driverHandle != driverHandle) continue;
    for (VarStoreName& store : BufferVarStores(*record))
      if (std::none_of(stores.begin(), stores.end(), [&](const auto& s) { return s.SameStore(store); }))
        stores.push_back(std::move(store));
  }
  return stores;
}

}  // namespace host::hii

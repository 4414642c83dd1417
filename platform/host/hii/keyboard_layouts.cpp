/*
 * Lists, fetches and selects keyboard layouts by GUID. Find, Get and Set each walk the database's
 * packages afresh through AllLayouts, so they see its present contents; the only state kept is the
 * GUID that Set accepted. Find and Get take the buffer size in bytes and write back the size
 * needed, so a caller can ask with 0 first and then call again.
 */
#include "platform/host/hii/keyboard_layouts.h"

namespace host::hii {
namespace {

constexpr size_t kLayoutGuidOffset = offsetof(EFI_HII_KEYBOARD_LAYOUT, Guid);

// Each layout of every keyboard-layout package: a UINT16 length (of the whole layout),
// then its GUID. Layouts that do not fit their package end the walk of that package.
std::vector<std::span<const UINT8>> AllLayouts(const HiiDatabase& database) {
  std::vector<std::span<const UINT8>> layouts;
  for (const auto& record : database.Lists()) {
    for (const auto& package : record->packages) {
      if (package->Type() != EFI_HII_PACKAGE_KEYBOARD_LAYOUT) continue;
      std::span<const UINT8> data = package->Data();
      if (data.size() < sizeof(EFI_HII_PACKAGE_HEADER) + 2) continue;
      const UINT16 count = ReadUnaligned<UINT16>(data.data() + sizeof(EFI_HII_PACKAGE_HEADER));
      size_t offset = sizeof(EFI_HII_PACKAGE_HEADER) + 2;
      // The package's own count is only an upper limit; the walk also stops when the rest is too
      // short for a layout's fixed part.
      for (UINT16 i = 0; i < count && data.size() - offset >= sizeof(EFI_HII_KEYBOARD_LAYOUT); ++i) {
        const UINT16 length = ReadUnaligned<UINT16>(data.data() + offset);
        if (length < sizeof(EFI_HII_KEYBOARD_LAYOUT) || length > data.size() - offset) break;
        // The spans point into the package's bytes, so they must be used before the database
        // changes.
        layouts.push_back(data.subspan(offset, length));
        offset += length;
      }
    }
  }
  return layouts;
}

EFI_GUID GuidOfLayout(std::span<const UINT8> layout) { return ReadUnaligned<EFI_GUID>(layout.data() + kLayoutGuidOffset); }

}  // namespace

EFI_STATUS KeyboardLayouts::Find(UINT16* guidBufferLength, EFI_GUID* guids) const {
  if (guidBufferLength == nullptr || (*guidBufferLength > 0 && guids == nullptr)) return EFI_INVALID_PARAMETER;
  const auto layouts = AllLayouts(database_);
  if (layouts.empty()) return EFI_NOT_FOUND;
  const size_t needed = layouts.size() * sizeof(EFI_GUID);
  // The length is a UINT16 in bytes: 4095 GUIDs take 65520 and fit, 4096 do not.
  if (needed > 0xFFFF) return EFI_OUT_OF_RESOURCES;
  const UINT16 offered = *guidBufferLength;
  *guidBufferLength = static_cast<UINT16>(needed);
  // The needed size is already stored by now, so the caller learns it along with the error.
  if (offered < needed) return EFI_BUFFER_TOO_SMALL;
  for (size_t i = 0; i < layouts.size(); ++i) guids[i] = GuidOfLayout(layouts[i]);
  return EFI_SUCCESS;
}

EFI_STATUS KeyboardLayouts::Get(const EFI_GUID* guid, UINT16* layoutLength, EFI_HII_KEYBOARD_LAYOUT* layout) const {
  if (layoutLength == nullptr || (*layoutLength > 0 && layout == nullptr)) return EFI_INVALID_PARAMETER;
  // A null `guid` asks for the current layout, and finds none until Set has succeeded.
  const EFI_GUID* wanted = guid ? guid : (current_ ? &*current_ : nullptr);
  if (!wanted) return EFI_NOT_FOUND;
  for (std::span<const UINT8> candidate : AllLayouts(database_)) {
    if (!(GuidOfLayout(candidate) == *wanted)) continue;
    // The offered size must be saved before the next line overwrites it with the layout's size.
    const UINT16 offered = *layoutLength;
    *layoutLength = static_cast<UINT16>(candidate.size());
    if (offered < candidate.size()) return EFI_BUFFER_TOO_SMALL;
    std::memcpy(layout, candidate.data(), candidate.size());
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS KeyboardLayouts::Set(const EFI_GUID* guid) {
  if (guid == nullptr) return EFI_INVALID_PARAMETER;
  for (std::span<const UINT8> candidate : AllLayouts(database_)) {
    if (GuidOfLayout(candidate) == *guid) {
      // Only the GUID is kept. If that layout later leaves the database, Get with a null guid
      // returns EFI_NOT_FOUND.
      current_ = *guid;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

}  // namespace host::hii

// Keyboard layouts from the database's keyboard-layout packages and the current choice.
#pragma once
#include <optional>

#include "platform/host/hii/hii_database.h"

namespace host::hii {

constexpr EFI_GUID EFI_HII_SET_KEYBOARD_LAYOUT_EVENT_GUID = {
    0x14982a4f, 0xb0ed, 0x45b8, {0xa8, 0x11, 0x5a, 0x7a, 0x9b, 0xc2, 0x32, 0xdf}};

class KeyboardLayouts {
 public:
  explicit KeyboardLayouts(const HiiDatabase& database) : database_(database) {}
  EFI_STATUS Find(UINT16* guidBufferLength, EFI_GUID* guids) const;
  EFI_STATUS Get(const EFI_GUID* guid, UINT16* layoutLength, EFI_HII_KEYBOARD_LAYOUT* layout) const;
  // EFI_SUCCESS when `guid` names a layout and it became the current one.
  EFI_STATUS Set(const EFI_GUID* guid);

 private:
  const HiiDatabase& database_;
  std::optional<EFI_GUID> current_;
};

}  // namespace host::hii

#include "camera_fw/sunplus/device_class.h"

namespace {

constexpr UINT16 kSecureIdRegister = 0x209E;
constexpr UINT8 kSecureId = 0x3E;
constexpr UINT16 kSecureVariantRegister = 0x20A1;
constexpr UINT16 kSecureLayoutRegister = 0x209F;
constexpr UINT16 kChipIdRegister = 0x20FF;
constexpr UINT16 kChipRevisionRegister = 0x20D0;

CHAR8 SecureClass(const SUNPLUS_DEVICE& Device) {
  UINT8 layout = 0;
  UINT8 variant = 0;
  if (EFI_ERROR(SunplusReadRegister(Device, kSecureLayoutRegister, &layout))) return 'd';
  if (layout == 0) return 'q';
  if (EFI_ERROR(SunplusReadRegister(Device, kSecureVariantRegister, &variant))) return 'd';
  return (variant & 0x80) != 0 ? 'p' : 'q';
}

}  // namespace

CHAR8 SunplusDeviceClass(const SUNPLUS_DEVICE& Device) {
  UINT8 secureId = 0;
  if (EFI_ERROR(SunplusReadRegister(Device, kSecureIdRegister, &secureId))) return 'd';
  if (secureId == kSecureId) return SecureClass(Device);
  UINT8 chip = 0;
  if (EFI_ERROR(SunplusReadRegister(Device, kChipIdRegister, &chip))) return 'd';
  switch (chip >> 4) {
    case 0x6: return 'f';
    case 0x9: return 'g';
    case 0x8: return 'h';
    case 0xA: {
      UINT8 revision = 0;
      if (EFI_ERROR(SunplusReadRegister(Device, kChipRevisionRegister, &revision))) return 'd';
      return revision == 0x10 ? 'l' : 'i';
    }
    case 0xB: return 'j';
    case 0xC:
    case 0xE: return 'k';
    case 0xD: return 'm';
    default: return (chip % 2 == 0 || chip == 0x0E || chip == 0x0F) ? 'n' : 'd';
  }
}

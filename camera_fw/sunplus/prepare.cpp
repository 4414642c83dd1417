// Class 'n' controllers switch into their programming mode first; the switch may make the
// device re-enumerate, after which it is opened again.
#include "camera_fw/sunplus/open.h"
#include "camera_fw/sunplus/program.h"
#include "lib/globals.h"
#include "lib/mem.h"

namespace {

constexpr UINT16 kChipIdRegister = 0x20FF;
constexpr UINT16 kDualImageRegister = 0x20D9;
constexpr UINT16 kModeRegister = 0x20D8;
constexpr UINT16 kBootRegister = 0x20DA;
constexpr UINT16 kLinkRegister = 0x20DC;
constexpr UINT16 kPortRegister = 0x20DD;
constexpr UINT16 kProgramReadyRegister = 0x041D;
constexpr UINT8 kModeSwitch = 0x5A;
constexpr UINT8 kBootKeep = 0x78;
constexpr UINT32 kBankMarkerAddress = 0x806000;
constexpr UINT16 kLoaderIdVendor = 0x1BCF;
constexpr UINT16 kLoaderIdProduct = 0x0B12;
constexpr UINTN kSecondUs = 1000 * 1000;

BOOLEAN Has(const UINT8* Image, UINTN Size, UINTN Offset, const CHAR8* Text, UINTN Length) {
  return Offset <= Size && Length <= Size - Offset && CompareMem(Image + Offset, Text, Length) == 0;
}

// Sets the mode register unless the device already runs an image at least as new.
EFI_STATUS SwitchDualImageMode(const SUNPLUS_DEVICE& Device, const UINT8* Image, UINTN Size, UINT8 DualValue) {
  if (!(Has(Image, Size, 0x100, "CY", 2) && Has(Image, Size, 0x8100, "DZ", 2) && Has(Image, Size, 0x6000, "PRO", 3)))
    return SunplusWriteRegister(Device, kBootRegister, kBootKeep);
  UINT8 marker[4] = {0, 0, 0, 0};
  const BOOLEAN bankMarked = !EFI_ERROR(SunplusMemoryRead(Device, kBankMarkerAddress, marker)) && marker[1] == 'O' &&
                             marker[2] == 'R' && marker[3] == 'P';
  const UINT8 imageRevision = Image[0x6003];
  if (bankMarked && imageRevision <= DualValue) {
    if (imageRevision == DualValue) return SunplusWriteRegister(Device, kBootRegister, kBootKeep);
    return EFI_SUCCESS;
  }
  return SunplusWriteRegister(Device, kModeRegister, kModeSwitch);
}

// After the mode switch the device may come back under another path or other ids.
EFI_STATUS Reopen(SUNPLUS_DEVICE* Device) {
  SUNPLUS_DEVICE reopened;
  gBS->Stall(2 * kSecondUs);
  EFI_STATUS status = SunplusOpenByPathText(Device->DevicePathText, &reopened);
  if (EFI_ERROR(status)) {
    gBS->Stall(kSecondUs);
    status = SunplusOpenByIds(Device->Descriptor.IdVendor, Device->Descriptor.IdProduct, &reopened);
  }
  if (EFI_ERROR(status)) {
    gBS->Stall(kSecondUs);
    status = SunplusOpenByIds(kLoaderIdVendor, kLoaderIdProduct, &reopened);
  }
  if (EFI_ERROR(status)) return status;
  SunplusClose(Device);
  *Device = reopened;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS SunplusPrepareClassN(SUNPLUS_DEVICE* Device, const UINT8* Image, UINTN Size) {
  UINT8 chip = 0, dual = 0, link = 0, port = 0;
  EFI_STATUS status = SunplusReadRegister(*Device, kChipIdRegister, &chip);
  if (!EFI_ERROR(status)) status = SunplusReadRegister(*Device, kDualImageRegister, &dual);
  if (!EFI_ERROR(status)) status = SunplusReadRegister(*Device, kLinkRegister, &link);
  if (!EFI_ERROR(status)) status = SunplusReadRegister(*Device, kPortRegister, &port);
  if (EFI_ERROR(status)) return status;

  if ((dual & 0x80) != 0) {
    status = SwitchDualImageMode(*Device, Image, Size, dual);
  } else {
    if (Has(Image, Size, 0x100, "DZ", 2) || Has(Image, Size, 0x7100, "DZ", 2)) return EFI_INVALID_PARAMETER;
    status = SunplusWriteRegister(*Device, kModeRegister, kModeSwitch);
  }
  if (EFI_ERROR(status)) return status;

  if ((port & 0x03) != 0x03 && link == 1) {
    gBS->Stall(kSecondUs);
  } else {
    status = Reopen(Device);
    if (EFI_ERROR(status)) return status;
  }
  return SunplusWriteRegister(*Device, kProgramReadyRegister, 1);
}

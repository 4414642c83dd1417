#include "camera_fw/sunplus/spi.h"

#include "lib/cxx.h"
#include "lib/globals.h"

namespace {

constexpr UINT16 kSpiData = 0x2C24;
constexpr UINT16 kSpiControl = 0x2C25;
constexpr UINT16 kSpiWriteLength = 0x2C26;
constexpr UINT16 kSpiReadLength = 0x2C27;
constexpr UINT16 kSpiAddress = 0x2C2A;
constexpr UINT8 kControlLoad = 0x10;
constexpr UINT8 kControlStart = 0x01;

constexpr UINT8 kReadJedecId = 0x9F;
constexpr UINT8 kReadManufacturerId = 0x90;
constexpr UINT8 kReadSignature = 0xAB;
constexpr UINT8 kWriteEnable = 0x06;
constexpr UINT8 kWriteStatus = 0x01;

struct FLASH_ID {
  UINT8 Id[3];
  UINT8 Type;
  UINT8 CapacityLog2;  // the part holds 2^n bytes
};
// The flash parts the controllers are built with, by their three ID bytes. For the JEDEC
// read-ID the third byte is the capacity code.
constexpr FLASH_ID kFlashIds[] = {
    {{0xEF, 0x40, 0x11}, 64, 17}, {{0xEF, 0x40, 0x14}, 64, 20}, {{0xEF, 0x40, 0x15}, 65, 21},
    {{0xEF, 0x40, 0x16}, 66, 22}, {{0xC2, 0x20, 0x14}, 68, 20}, {{0xC2, 0x20, 0x15}, 69, 21},
    {{0xC2, 0x20, 0x16}, 70, 22}, {{0x1C, 0x30, 0x14}, 59, 20}, {{0x1C, 0x30, 0x15}, 60, 21},
    {{0xBF, 0x25, 0x8D}, 63, 19}, {{0x9D, 0x40, 0x14}, 67, 20}, {{0xC8, 0x40, 0x14}, 73, 20},
    {{0xC8, 0x40, 0x15}, 73, 21}, {{0x20, 0x20, 0x14}, 74, 20}, {{0x37, 0x30, 0x13}, 10, 19},
    {{0x8C, 0x20, 0x14}, 11, 20},
};

// Engine set-up per command set: bytes 1..12 through the index/value controls, byte 13 last.
// Sets 0..6 and set 10 (flash type 74: 4 KB erase 0x20, 64 KB erase 0xD8, quad read 0x6B,
// status in two bytes); no flash type maps to sets 7..9.
struct SETUP_TABLE {
  UINT8 Set;
  UINT8 Bytes[13];
};
constexpr SETUP_TABLE kSetupTables[] = {
    {0, {0x03, 0x0B, 0x02, 0x20, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x00, 0x01, 0x00, 0x00}},
    {1, {0x03, 0x0B, 0xAD, 0x20, 0x52, 0x05, 0x06, 0x04, 0x01, 0x50, 0x01, 0x01, 0x01}},
    {2, {0x03, 0x0B, 0x02, 0x20, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x35, 0x02, 0x00, 0x02}},
    {3, {0x03, 0x0B, 0x02, 0x20, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x00, 0x01, 0x40, 0x03}},
    {4, {0x03, 0x0B, 0x02, 0x20, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x35, 0x02, 0x00, 0x04}},
    {5, {0x03, 0x0B, 0x02, 0xD7, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x00, 0x01, 0x00, 0x05}},
    {6, {0x03, 0x0B, 0x02, 0x20, 0x52, 0x05, 0x06, 0x04, 0x01, 0x00, 0x01, 0x02, 0x06}},
    {10, {0x03, 0x6B, 0x02, 0x20, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x35, 0x02, 0x00, 0x0A}},
};

const UINT8* SetupTableOf(UINT8 Set) {
  for (const SETUP_TABLE& table : kSetupTables)
    if (table.Set == Set) return table.Bytes;
  return nullptr;
}

// Flash types whose status register takes two bytes.
constexpr UINT8 kTwoByteStatusTypes[10] = {59, 60, 61, 62, 64, 65, 66, 67, 73, 74};

}  // namespace

EFI_STATUS SunplusSpiCommand(const SUNPLUS_DEVICE& Device, const UINT8* Command, UINT8 CommandLength, UINT8* Reply,
                             UINT8 ReadLength) {
  EFI_STATUS status = SunplusWriteRegister(Device, kSpiControl, kControlLoad);
  for (UINT8 i = 0; !EFI_ERROR(status) && i < CommandLength; ++i)
    status = SunplusWriteRegister(Device, kSpiData, Command[i]);
  if (!EFI_ERROR(status)) status = SunplusWriteRegister(Device, kSpiWriteLength, CommandLength);
  if (!EFI_ERROR(status)) status = SunplusWriteRegister(Device, kSpiReadLength, ReadLength);
  if (!EFI_ERROR(status)) status = SunplusWriteRegister(Device, kSpiAddress, 0);
  if (!EFI_ERROR(status)) status = SunplusWriteRegister(Device, kSpiControl, kControlStart);
  if (!EFI_ERROR(status)) status = SunplusWaitIdle(Device);
  for (UINT8 i = 0; !EFI_ERROR(status) && i < ReadLength; ++i)
    status = SunplusReadRegister(Device, kSpiData, &Reply[i]);
  return status;
}

EFI_STATUS SunplusIdentifyFlash(const SUNPLUS_DEVICE& Device, UINT8* FlashType, UINT32* Capacity) {
  static constexpr UINT8 kIdCommands[] = {kReadJedecId, kReadManufacturerId, kReadSignature};
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (UINT8 opcode : kIdCommands) {
    // The manufacturer and signature reads take three address bytes after the opcode.
    const UINT8 command[4] = {opcode, 0, 0, 0};
    UINT8 id[3] = {0, 0, 0};
    const EFI_STATUS read = SunplusSpiCommand(Device, command, opcode == kReadJedecId ? 1 : 4, id, sizeof(id));
    if (EFI_ERROR(read)) {
      status = read;
      continue;
    }
    for (const FLASH_ID& known : kFlashIds)
      if (known.Id[0] == id[0] && known.Id[1] == id[1] && known.Id[2] == id[2]) {
        *FlashType = known.Type;
        *Capacity = UINT32{1} << known.CapacityLog2;
        return EFI_SUCCESS;
      }
  }
  return status;
}

UINT8 SunplusCommandSet(UINT8 FlashType) {
  if (FlashType >= 59 && FlashType <= 62) return 6;
  if (FlashType == 63) return 1;
  if (FlashType >= 64 && FlashType <= 66) return 2;
  if (FlashType == 67) return 5;
  if (FlashType >= 68 && FlashType <= 72) return 3;
  if (FlashType == 73) return 4;
  if (FlashType == 74) return 10;
  return 0;
}

BOOLEAN SunplusCommandSetKnown(UINT8 FlashType) { return SetupTableOf(SunplusCommandSet(FlashType)) != nullptr; }

EFI_STATUS SunplusConfigureSpi(const SUNPLUS_DEVICE& Device, UINT8 FlashType) {
  const UINT8* table = SetupTableOf(SunplusCommandSet(FlashType));
  if (table == nullptr) return EFI_UNSUPPORTED;  // no set-up known for this flash
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT8 index = 1; !EFI_ERROR(status) && index <= 12; ++index) {
    status = SunplusSetCurrent(Device, SUNPLUS_SEL_SPI_INDEX, &index, 1);
    if (!EFI_ERROR(status)) status = SunplusSetCurrent(Device, SUNPLUS_SEL_SPI_VALUE, &table[index - 1], 1);
  }
  if (!EFI_ERROR(status)) status = SunplusSetCurrent(Device, SUNPLUS_SEL_SPI_LAST, &table[12], 1);
  return status;
}

EFI_STATUS SunplusUnprotectFlash(const SUNPLUS_DEVICE& Device, UINT8 FlashType) {
  BOOLEAN twoBytes = FALSE;
  for (UINT8 type : kTwoByteStatusTypes) twoBytes = twoBytes || type == FlashType;
  const UINT8 enable[1] = {kWriteEnable};
  EFI_STATUS status = SunplusSpiCommand(Device, enable, 1, nullptr, 0);
  if (EFI_ERROR(status)) return status;
  const UINT8 write[3] = {kWriteStatus, 0, 0};
  return SunplusSpiCommand(Device, write, twoBytes ? 3 : 2, nullptr, 0);
}

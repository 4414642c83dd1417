/*
 * Writes a firmware image into the controller's flash. SunplusEnterProgramming checks write
 * protection, sets up the flash, adapts the image to it and gets the transfer size; SunplusProgram
 * then erases, writes and verifies everything after the first chunk. The first chunk is written
 * last, so a failure before that point leaves the flash without the image's real beginning. The
 * range helpers take a base address and can be used separately, provided the device is already in
 * programming mode.
 */
#include "camera_fw/sunplus_program.h"

#include "camera_fw/sunplus_spi.h"
#include "camera_fw/update_progress.h"
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"

namespace {

constexpr UINT16 kSignatureRegister = 0x0700;  // "FWPO" in 0x0700..0x0703: write-protect test applies
constexpr UINT16 kProtectRegister = 0x2045;
constexpr UINT16 kDualImageRegister = 0x20D9;

// The command-set code written into the image, by class, indexed by command set 0..6.
constexpr UINT8 kCodesClassH[7] = {0x00, 0x01, 0x04, 0x05, 0x06, 0x03, 0x07};
constexpr UINT8 kCodesClassI[7] = {0x01, 0x02, 0x05, 0x06, 0x07, 0x04, 0x08};
constexpr UINT8 kCodesClassJkm[7] = {0x04, 0x01, 0x02, 0x09, 0x0A, 0x08, 0x05};

BOOLEAN InRange(CHAR8 Class, CHAR8 First, CHAR8 Last) { return Class >= First && Class <= Last; }

// Without the "FWPO" signature there is nothing to check. With it, classes 'n', 'k' and 'p' each
// need their own bit set in the protect register, and other classes pass.
EFI_STATUS CheckWriteProtect(const SUNPLUS_DEVICE& Device, CHAR8 Class) {
  UINT8 signature[4];
  for (UINT16 i = 0; i < 4; ++i)
    if (EFI_ERROR(SunplusReadRegister(Device, static_cast<UINT16>(kSignatureRegister + i), &signature[i])))
      return EFI_ACCESS_DENIED;  // a device that cannot show its protection state is not written
  if (CompareMem(signature, "FWPO", 4) != 0) return EFI_SUCCESS;
  UINT8 required = 0;
  switch (Class) {
    case 'n': required = 1u << 3; break;
    case 'k': required = 1u << 2; break;
    case 'p': required = 1u << 0; break;
    default: return EFI_SUCCESS;
  }
  UINT8 protect = 0;
  if (EFI_ERROR(SunplusReadRegister(Device, kProtectRegister, &protect))) return EFI_ACCESS_DENIED;
  // For class 'k' the bit is 0x04: a protect value of 0x0C passes and 0x08 is denied.
  return (protect & required) != 0 ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

// Writes the flash's command-set code where the class keeps it.
EFI_STATUS PatchCommandSet(CHAR8 Class, UINT8 CommandSet, UINT8* Image, UINTN Size) {
  const UINT8* codes = nullptr;
  UINTN offset = 0;
  switch (Class) {
    case 'h': codes = kCodesClassH, offset = 0x501F; break;
    case 'i': codes = kCodesClassI, offset = 0x6010; break;
    case 'j':
    case 'k':
    case 'm': codes = kCodesClassJkm, offset = 2; break;
    // Classes without a table are refused here, before the erase.
    default: return EFI_INVALID_PARAMETER;
  }
  // Command sets 7 and above have no code in the tables: refuse rather than read past them.
  if (CommandSet >= 7) return EFI_UNSUPPORTED;
  if (offset >= Size) return EFI_INVALID_PARAMETER;
  // Class 'h' with command set 3 stores 0x05 at 0x501F; class 'k' with the same set stores 0x09 at
  // offset 2.
  Image[offset] = codes[CommandSet];
  return EFI_SUCCESS;
}

// One chunk of 0xFF with the class's marker, standing in for chunk 0 until the rest verified.
EFI_STATUS WritePlaceholder(const SUNPLUS_DEVICE& Device, CHAR8 Class, UINT16 Chunk) {
  PoolPtr<UINT8> placeholder(static_cast<UINT8*>(AllocatePool(Chunk)));
  if (!placeholder) return EFI_OUT_OF_RESOURCES;
  SetMem(placeholder.Get(), Chunk, 0xFF);
  if (Class == 'n') {
    // Class 'n' has its marker at 256 and 257, so a chunk of 257 bytes or fewer stays all 0xFF.
    if (Chunk > 257) {
      placeholder[256] = 0xC3;
      placeholder[257] = 0xD9;
    }
  } else {
    // Needs a chunk of at least one byte, which SunplusEnterProgramming ensures by refusing a zero
    // size.
    placeholder[0] = 0xF9;
  }
  return SunplusFlashWrite(Device, 0, placeholder.Get(), Chunk);
}

}  // namespace

EFI_STATUS SunplusEraseRange(const SUNPLUS_DEVICE& Device, UINT32 Base, UINTN Size) {
  const UINT32 first = Base / SUNPLUS_SECTOR_SIZE;
  // Rounds up, so one byte beyond two full sectors erases three. The count comes from Size alone,
  // which means Base has to lie on a sector boundary.
  const UINTN sectors = (Size + SUNPLUS_SECTOR_SIZE - 1) / SUNPLUS_SECTOR_SIZE;
  for (UINTN k = 0; k < sectors; ++k) {
    EFI_STATUS status = SunplusEraseSector(Device, first + static_cast<UINT32>(k));
    // A failed sector gets one more try before the whole erase is given up.
    if (EFI_ERROR(status)) status = SunplusEraseSector(Device, first + static_cast<UINT32>(k));
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusWriteRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN Size,
                             UINT16 Chunk) {
  // With From 256, Size 1000 and Chunk 256 the writes start at 256, 512 and 768, the last one 232
  // bytes long. Chunk must not be 0, and nothing is written when From is at or past Size.
  for (UINTN offset = From; offset < Size; offset += Chunk) {
    const UINT16 length = static_cast<UINT16>(velk::min<UINTN>(Chunk, Size - offset));
    const EFI_STATUS status =
        SunplusFlashWrite(Device, Base + static_cast<UINT32>(offset), Image + offset, length);
    if (EFI_ERROR(status)) return status;
    // The start of the chunk is used, so the value stays below 100: offset 768 of 1000 shows 76.
    CameraShowProgress(offset * 100 / Size);
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusVerifyRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN Size,
                              UINT16 Chunk) {
  // One chunk-sized buffer serves all reads, and PoolPtr frees it on each return path.
  PoolPtr<UINT8> readBack(static_cast<UINT8*>(AllocatePool(Chunk)));
  if (!readBack) return EFI_OUT_OF_RESOURCES;
  for (UINTN offset = From; offset < Size; offset += Chunk) {
    const UINT16 length = static_cast<UINT16>(velk::min<UINTN>(Chunk, Size - offset));
    const EFI_STATUS status = SunplusFlashRead(Device, Base + static_cast<UINT32>(offset), readBack.Get(), length);
    if (EFI_ERROR(status)) return status;
    // A difference in content is reported as EFI_INVALID_PARAMETER, while a failed read passes on
    // its own status.
    if (CompareMem(readBack.Get(), Image + offset, length) != 0) return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

// The order matters: the protection check comes before the flash is touched, and the flash type
// must be known before the SPI setup, the image patch and the unprotect step that depend on it.
// Image is changed in place, so the later write and verify both use the patched bytes.
EFI_STATUS SunplusEnterProgramming(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINTN Size,
                                   UINT16* Chunk) {
  EFI_STATUS status = CheckWriteProtect(Device, DeviceClass);
  if (EFI_ERROR(status)) return status;

  UINT8 flashType = SUNPLUS_FLASH_UNKNOWN;
  status = SunplusIdentifyFlash(Device, &flashType);
  if (EFI_ERROR(status)) return status;
  status = SunplusConfigureSpi(Device, flashType);
  if (EFI_ERROR(status)) return status;
  if (!InRange(DeviceClass, 'n', 'q')) {
    status = PatchCommandSet(DeviceClass, SunplusCommandSet(flashType), Image, Size);
    if (EFI_ERROR(status)) return status;
  }
  if (DeviceClass == 'n' || DeviceClass == 'p' || DeviceClass == 'q') {
    status = SunplusUnprotectFlash(Device, flashType);
    if (EFI_ERROR(status)) return status;
  }
  // Class 'n' gets no program-mode request here; its switch is the work of SunplusPrepareClassN.
  // The dual-image bit is still checked, and it stops the update before the erase.
  if (DeviceClass == 'n') {
    UINT8 dual = 0;
    status = SunplusReadRegister(Device, kDualImageRegister, &dual);
    if (EFI_ERROR(status)) return status;
    if ((dual & 0x80) != 0) return EFI_UNSUPPORTED;  // the dual-image layout is not programmed here
  } else {
    const UINT8 enter = 1;
    status = SunplusSetCurrent(Device, SUNPLUS_SEL_PROGRAM_MODE, &enter, 1);
    if (EFI_ERROR(status)) return status;
  }
  status = SunplusChunkSize(Device, Chunk);
  if (EFI_ERROR(status)) return status;
  return *Chunk == 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS;  // a zero chunk would never advance
}

EFI_STATUS SunplusProgram(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINTN Size) {
  if (Image == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  UINT16 chunk = 0;
  EFI_STATUS status = SunplusEnterProgramming(Device, DeviceClass, Image, Size, &chunk);
  if (EFI_ERROR(status)) return status;
  // Covers the first chunk too, so the old beginning of the flash is gone before new data is
  // written.
  status = SunplusEraseRange(Device, 0, Size);
  if (EFI_ERROR(status)) return status;
  // These classes need their marker at the start of the flash while the rest is being written; for
  // the others the first chunk stays erased until the end.
  if (DeviceClass == 'j' || DeviceClass == 'k' || DeviceClass == 'm' || DeviceClass == 'n') {
    status = WritePlaceholder(Device, DeviceClass, chunk);
    if (EFI_ERROR(status)) return status;
  }
  // Starting at chunk leaves the beginning for later. An image no larger than one chunk makes this
  // and the verify do nothing, and the last write then carries all of it.
  status = SunplusWriteRange(Device, 0, Image, chunk, Size, chunk);
  if (EFI_ERROR(status)) return status;
  status = SunplusVerifyRange(Device, 0, Image, chunk, Size, chunk);
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(98);
  // Written only after the rest has verified; the minimum keeps an image shorter than one chunk
  // from being read past its end.
  status = SunplusFlashWrite(Device, 0, Image, static_cast<UINT16>(velk::min<UINTN>(chunk, Size)));
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(99);
  CameraShowProgress(100);
  gBS->Stall(1000 * 1000);
  return EFI_SUCCESS;
}

#include "camera_fw/sunplus/program.h"

#include "camera_fw/sunplus/spi.h"
#include "camera_fw/update/update_progress.h"
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"

namespace {

constexpr UINT16 kSignatureRegister = 0x0700;  // "FWPO" in 0x0700..0x0703: write-protect test applies
constexpr UINT16 kProtectRegister = 0x2045;
constexpr UINT16 kDualImageRegister = 0x20D9;
constexpr UINTN kMarkerEnd = 258;          // the class 'n' placeholder marker sits at 256..257
constexpr UINTN kBankRevisionAt = 0x6000;  // "PRO" and the image's revision in each bank

// The command-set code written into the image, by class, for command sets 0..6 and 10.
struct SET_CODES {
  UINT8 Sets0To6[7];
  UINT8 Set10;
};
constexpr SET_CODES kCodesClassH = {{0x00, 0x01, 0x04, 0x05, 0x06, 0x03, 0x07}, 0x08};
constexpr SET_CODES kCodesClassI = {{0x01, 0x02, 0x05, 0x06, 0x07, 0x04, 0x08}, 0x09};
constexpr SET_CODES kCodesClassJkm = {{0x04, 0x01, 0x02, 0x09, 0x0A, 0x08, 0x05}, 0x0B};

BOOLEAN InRange(CHAR8 Class, CHAR8 First, CHAR8 Last) { return Class >= First && Class <= Last; }
BOOLEAN HasPlaceholder(CHAR8 Class) { return Class == 'j' || Class == 'k' || Class == 'm' || Class == 'n'; }
UINTN RoundUp(UINTN Value, UINTN Unit) { return (Value + Unit - 1) / Unit * Unit; }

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
  return (protect & required) != 0 ? EFI_SUCCESS : EFI_ACCESS_DENIED;
}

// Where the class keeps the flash's command-set code, and the class's codes; FALSE for a
// class that has none (it is not programmed).
BOOLEAN CodeLocation(CHAR8 Class, const SET_CODES** Codes, UINTN* Offset) {
  switch (Class) {
    case 'h': *Codes = &kCodesClassH, *Offset = 0x501F; return TRUE;
    case 'i': *Codes = &kCodesClassI, *Offset = 0x6010; return TRUE;
    case 'j':
    case 'k':
    case 'm': *Codes = &kCodesClassJkm, *Offset = 2; return TRUE;
    default: return FALSE;
  }
}

// Writes the flash's command-set code where the class keeps it (checked beforehand).
EFI_STATUS PatchCommandSet(CHAR8 Class, UINT8 CommandSet, UINT8* Image, UINTN Size) {
  const SET_CODES* codes = nullptr;
  UINTN offset = 0;
  if (!CodeLocation(Class, &codes, &offset) || offset >= Size) return EFI_INVALID_PARAMETER;
  if (CommandSet < 7) Image[offset] = codes->Sets0To6[CommandSet];
  else if (CommandSet == 10) Image[offset] = codes->Set10;
  else return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}

// 0xFF chunks with the class's marker, standing in for the start of the image until the rest
// verified: Length bytes (one chunk, or as many as reach the class 'n' marker).
EFI_STATUS WritePlaceholder(const SUNPLUS_DEVICE& Device, CHAR8 Class, UINTN Length, UINT16 Chunk) {
  PoolPtr<UINT8> placeholder(static_cast<UINT8*>(AllocatePool(Length)));
  if (!placeholder) return EFI_OUT_OF_RESOURCES;
  SetMem(placeholder.Get(), Length, 0xFF);
  if (Class == 'n') {
    placeholder[256] = 0xC3;
    placeholder[257] = 0xD9;
  } else {
    placeholder[0] = 0xF9;
  }
  for (UINTN offset = 0; offset < Length; offset += Chunk) {
    const EFI_STATUS status = SunplusFlashWrite(Device, static_cast<UINT32>(offset), placeholder.Get() + offset, Chunk);
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

// The revision of the image in the bank at Base; -1 when the bank holds none.
EFI_STATUS BankRevision(const SUNPLUS_DEVICE& Device, UINT32 Base, UINT16 Chunk, INT32* Revision) {
  UINT8 marker[4];
  const EFI_STATUS status =
      SunplusReadBytes(Device, Base + static_cast<UINT32>(kBankRevisionAt), marker, sizeof(marker), Chunk);
  if (EFI_ERROR(status)) return status;
  *Revision = CompareMem(marker, "PRO", 3) == 0 ? marker[3] : -1;
  return EFI_SUCCESS;
}

// Dual-image controllers run the bank with the newer image (bank 0 on a tie). The image goes
// into the other bank, with the chunk that carries its revision last: a bank cut off midway
// shows no revision and is never the one started.
EFI_STATUS ProgramDualImage(const SUNPLUS_DEVICE& Device, const UINT8* Image, UINTN Size, const SUNPLUS_TARGET& Target) {
  const UINT32 half = Target.Capacity / 2;
  const UINT16 chunk = Target.Chunk;
  INT32 revisions[2] = {-1, -1};
  EFI_STATUS status = BankRevision(Device, 0, chunk, &revisions[0]);
  if (!EFI_ERROR(status)) status = BankRevision(Device, half, chunk, &revisions[1]);
  if (EFI_ERROR(status)) return status;
  const UINT32 base = revisions[0] >= revisions[1] ? half : 0;
  const UINTN marker = kBankRevisionAt / chunk * chunk;
  const UINTN afterMarker = velk::min<UINTN>(Size, marker + chunk);

  status = SunplusEraseRange(Device, base, Size);
  if (!EFI_ERROR(status)) status = SunplusWriteRange(Device, base, Image, 0, marker, Size, chunk);
  if (!EFI_ERROR(status)) status = SunplusWriteRange(Device, base, Image, afterMarker, Size, Size, chunk);
  if (!EFI_ERROR(status)) status = SunplusVerifyRange(Device, base, Image, 0, marker, chunk);
  if (!EFI_ERROR(status)) status = SunplusVerifyRange(Device, base, Image, afterMarker, Size, chunk);
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(98);
  status = SunplusWriteRange(Device, base, Image, marker, afterMarker, 0, chunk);
  if (!EFI_ERROR(status)) status = SunplusVerifyRange(Device, base, Image, marker, afterMarker, chunk);
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(99);
  CameraShowProgress(100);
  gBS->Stall(1000 * 1000);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS SunplusReadBytes(const SUNPLUS_DEVICE& Device, UINT32 Address, VOID* Data, UINTN Length, UINT16 Chunk) {
  PoolPtr<UINT8> buffer(static_cast<UINT8*>(AllocatePool(Chunk)));
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  auto* out = static_cast<UINT8*>(Data);
  const UINT32 first = Address / Chunk * Chunk;
  for (UINT32 at = first; at < Address + Length; at += Chunk) {
    const EFI_STATUS status = SunplusFlashRead(Device, at, buffer.Get(), Chunk);
    if (EFI_ERROR(status)) return status;
    for (UINT32 i = 0; i < Chunk; ++i)
      if (at + i >= Address && at + i < Address + Length) out[at + i - Address] = buffer[i];
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusEraseRange(const SUNPLUS_DEVICE& Device, UINT32 Base, UINTN Size) {
  const UINT32 first = Base / SUNPLUS_SECTOR_SIZE;
  const UINTN sectors = (Size + SUNPLUS_SECTOR_SIZE - 1) / SUNPLUS_SECTOR_SIZE;
  for (UINTN k = 0; k < sectors; ++k) {
    EFI_STATUS status = SunplusEraseSector(Device, first + static_cast<UINT32>(k));
    // A failed request is sent again; an erase that never finished is not.
    if (EFI_ERROR(status) && status != EFI_TIMEOUT) status = SunplusEraseSector(Device, first + static_cast<UINT32>(k));
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusWriteRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN To,
                             UINTN Size, UINT16 Chunk) {
  PoolPtr<UINT8> padded(static_cast<UINT8*>(AllocatePool(Chunk)));
  if (!padded) return EFI_OUT_OF_RESOURCES;
  for (UINTN offset = From; offset < To; offset += Chunk) {
    const UINTN length = velk::min<UINTN>(Chunk, To - offset);
    const UINT8* data = Image + offset;
    if (length < Chunk) {
      SetMem(padded.Get(), Chunk, 0xFF);
      CopyMem(padded.Get(), data, length);
      data = padded.Get();
    }
    const EFI_STATUS status = SunplusFlashWrite(Device, Base + static_cast<UINT32>(offset), data, Chunk);
    if (EFI_ERROR(status)) return status;
    if (Size != 0) CameraShowProgress(offset * 100 / Size);
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusVerifyRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN To,
                              UINT16 Chunk) {
  PoolPtr<UINT8> readBack(static_cast<UINT8*>(AllocatePool(Chunk)));
  if (!readBack) return EFI_OUT_OF_RESOURCES;
  for (UINTN offset = From; offset < To; offset += Chunk) {
    const UINTN length = velk::min<UINTN>(Chunk, To - offset);
    const EFI_STATUS status = SunplusFlashRead(Device, Base + static_cast<UINT32>(offset), readBack.Get(), Chunk);
    if (EFI_ERROR(status)) return status;
    if (CompareMem(readBack.Get(), Image + offset, length) != 0) return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusCheckTarget(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT32 Base, UINTN Size,
                              SUNPLUS_TARGET* Target) {
  ZeroMem(Target, sizeof(*Target));
  if (Size == 0) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = CheckWriteProtect(Device, DeviceClass);
  if (EFI_ERROR(status)) return status;
  const SET_CODES* codes = nullptr;
  UINTN codeOffset = 0;
  if (!InRange(DeviceClass, 'n', 'q') && (!CodeLocation(DeviceClass, &codes, &codeOffset) || codeOffset >= Size))
    return EFI_INVALID_PARAMETER;

  status = SunplusIdentifyFlash(Device, &Target->FlashType, &Target->Capacity);
  if (EFI_ERROR(status)) return status;
  if (!SunplusCommandSetKnown(Target->FlashType)) return EFI_UNSUPPORTED;
  status = SunplusChunkSize(Device, &Target->Chunk);
  if (EFI_ERROR(status)) return status;
  // A zero chunk would never advance; one past the sector size would not fit the erase.
  if (Target->Chunk == 0 || Target->Chunk > SUNPLUS_SECTOR_SIZE) return EFI_DEVICE_ERROR;

  if (DeviceClass == 'n') {
    UINT8 dual = 0;
    status = SunplusReadRegister(Device, kDualImageRegister, &dual);
    if (EFI_ERROR(status)) return status;
    Target->DualImage = (dual & 0x80) != 0;
  }
  const UINTN room = Target->DualImage ? Target->Capacity / 2 : Target->Capacity;
  // Writes move whole chunks, and erases whole sectors: both must stay inside the flash.
  const UINTN end = static_cast<UINTN>(Base) + RoundUp(RoundUp(Size, Target->Chunk), SUNPLUS_SECTOR_SIZE);
  if (end > room) return EFI_BAD_BUFFER_SIZE;
  if (Target->DualImage && Size <= kBankRevisionAt + 3) return EFI_UNSUPPORTED;  // no revision to start it by
  return EFI_SUCCESS;
}

EFI_STATUS SunplusEnterProgramming(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINT32 Base,
                                   UINTN Size, SUNPLUS_TARGET* Target) {
  EFI_STATUS status = SunplusCheckTarget(Device, DeviceClass, Base, Size, Target);
  if (EFI_ERROR(status)) return status;
  if (Target->DualImage && CompareMem(Image + kBankRevisionAt, "PRO", 3) != 0) return EFI_UNSUPPORTED;

  status = SunplusConfigureSpi(Device, Target->FlashType);
  if (EFI_ERROR(status)) return status;
  if (!InRange(DeviceClass, 'n', 'q')) {
    status = PatchCommandSet(DeviceClass, SunplusCommandSet(Target->FlashType), Image, Size);
    if (EFI_ERROR(status)) return status;
  }
  if (DeviceClass == 'n' || DeviceClass == 'p' || DeviceClass == 'q') {
    status = SunplusUnprotectFlash(Device, Target->FlashType);
    if (EFI_ERROR(status)) return status;
  }
  if (DeviceClass != 'n') {
    const UINT8 enter = 1;
    status = SunplusSetCurrent(Device, SUNPLUS_SEL_PROGRAM_MODE, &enter, 1);
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusProgram(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINTN Size) {
  if (Image == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  SUNPLUS_TARGET target;
  EFI_STATUS status = SunplusEnterProgramming(Device, DeviceClass, Image, 0, Size, &target);
  if (EFI_ERROR(status)) return status;
  if (target.DualImage) return ProgramDualImage(Device, Image, Size, target);

  const UINT16 chunk = target.Chunk;
  // The placeholder covers chunk 0, and for class 'n' as many chunks as reach its marker.
  const BOOLEAN placeholder = HasPlaceholder(DeviceClass);
  const UINTN placeholderLength = DeviceClass == 'n' ? RoundUp(kMarkerEnd, chunk) : chunk;
  const UINTN held = velk::min<UINTN>(Size, placeholderLength);
  status = SunplusEraseRange(Device, 0, Size);
  if (EFI_ERROR(status)) return status;
  if (placeholder) {
    status = WritePlaceholder(Device, DeviceClass, placeholderLength, chunk);  // inside the erased sector 0
    if (EFI_ERROR(status)) return status;
  }
  const UINTN from = placeholder ? held : velk::min<UINTN>(Size, chunk);
  status = SunplusWriteRange(Device, 0, Image, from, Size, Size, chunk);
  if (!EFI_ERROR(status)) status = SunplusVerifyRange(Device, 0, Image, from, Size, chunk);
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(98);

  // Programming only clears bits: the placeholder's sector is erased and written again, its
  // chunk 0 last, before the real start of the image can stand.
  UINTN rewritten = from;
  if (placeholder) {
    rewritten = velk::min<UINTN>(Size, SUNPLUS_SECTOR_SIZE);
    status = SunplusEraseRange(Device, 0, rewritten);
    if (!EFI_ERROR(status)) status = SunplusWriteRange(Device, 0, Image, chunk, rewritten, 0, chunk);
    if (EFI_ERROR(status)) return status;
  }
  status = SunplusWriteRange(Device, 0, Image, 0, velk::min<UINTN>(chunk, Size), 0, chunk);
  if (!EFI_ERROR(status)) status = SunplusVerifyRange(Device, 0, Image, 0, rewritten, chunk);
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(99);
  CameraShowProgress(100);
  gBS->Stall(1000 * 1000);
  return EFI_SUCCESS;
}

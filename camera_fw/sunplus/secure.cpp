// Controllers of classes 'p' and 'q' take signed images: the trailer is checked against the
// body before anything is written. A device whose sector 0 holds the banked layout takes the
// body into its older bank, announced by the body's digest and committed through the
// handshake register; one without that layout is programmed plainly, with a digest trailer
// of our own appended.
#include "camera_fw/sunplus/image_trailer.h"
#include "camera_fw/sunplus/program.h"
#include "camera_fw/update/update_progress.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"

namespace {

constexpr UINT16 kHandshakeRegister = 0x6000;
constexpr UINT8 kSelectorDigest = 0x1F;
constexpr UINTN kPollIntervalUs = 20 * 1000;
constexpr UINTN kPollLimit = 250;  // 5 s

// Sector 0 of a banked device: "SBNK", the two banks' versions, offsets and their size.
#pragma pack(push, 1)
struct BANK_LAYOUT {
  CHAR8 Marker[4];
  UINT16 Version[2];
  UINT32 Offset[2];
  UINT32 Size;
};
#pragma pack(pop)
static_assert(sizeof(BANK_LAYOUT) == 20);

BOOLEAN IsBanked(const BANK_LAYOUT& Layout) { return CompareMem(Layout.Marker, "SBNK", 4) == 0; }

EFI_STATUS WaitCommitted(const SUNPLUS_DEVICE& Device) {
  for (UINTN poll = 0; poll < kPollLimit; ++poll) {
    UINT8 value = 0;
    const EFI_STATUS status = SunplusReadRegister(Device, kHandshakeRegister, &value);
    if (EFI_ERROR(status)) return status;
    if (value == 0) return EFI_SUCCESS;
    gBS->Stall(kPollIntervalUs);
  }
  return EFI_TIMEOUT;
}

EFI_STATUS ProgramBank(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, const BANK_LAYOUT& Layout, UINT8* Body,
                       UINTN Size) {
  // The bank that does not hold the newer firmware is written; the running one stays intact.
  const UINTN bank = Layout.Version[0] <= Layout.Version[1] ? 0 : 1;
  const UINT32 base = Layout.Offset[bank];
  if (base == 0 || base % SUNPLUS_SECTOR_SIZE != 0) return EFI_VOLUME_CORRUPTED;
  if (Size > Layout.Size) return EFI_BAD_BUFFER_SIZE;

  SUNPLUS_TARGET target;
  EFI_STATUS status = SunplusEnterProgramming(Device, DeviceClass, Body, base, Size, &target);
  if (EFI_ERROR(status)) return status;
  const UINT16 chunk = target.Chunk;
  UINT8 digest[SHA256_DIGEST_SIZE];
  SunplusBodyDigest(ByteSpan(Body, Size), digest);
  status = SunplusSetCurrent(Device, kSelectorDigest, digest, sizeof(digest));
  if (!EFI_ERROR(status)) status = SunplusWriteRegister(Device, kHandshakeRegister, 1);
  if (!EFI_ERROR(status)) status = SunplusEraseRange(Device, base, Size);
  if (!EFI_ERROR(status)) status = SunplusWriteRange(Device, base, Body, 0, Size, Size, chunk);
  if (!EFI_ERROR(status)) status = SunplusVerifyRange(Device, base, Body, 0, Size, chunk);
  if (EFI_ERROR(status)) return status;
  status = SunplusWriteRegister(Device, kHandshakeRegister, 0);
  if (!EFI_ERROR(status)) status = WaitCommitted(Device);
  if (EFI_ERROR(status)) return status;
  CameraShowProgress(100);
  gBS->Stall(1000 * 1000);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS SunplusProgramSigned(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, const UINT8* Image, UINTN Size) {
  const ByteSpan image(Image, Size);
  EFI_STATUS status = SunplusVerifyTrailer(image);
  if (EFI_ERROR(status)) return status;

  // The layout is read with whole chunks: every request moves its control's length.
  UINT16 chunk = 0;
  status = SunplusChunkSize(Device, &chunk);
  if (EFI_ERROR(status)) return status;
  if (chunk == 0) return EFI_DEVICE_ERROR;
  BANK_LAYOUT layout;
  status = SunplusReadBytes(Device, 0, &layout, sizeof(layout), chunk);
  if (EFI_ERROR(status)) return status;
  const UINTN bodySize = Size - SUNPLUS_TRAILER_SIZE;
  const UINTN programSize = IsBanked(layout) ? bodySize : bodySize + SUNPLUS_PLAIN_TRAILER_SIZE;
  PoolPtr<UINT8> program(static_cast<UINT8*>(AllocatePool(programSize)));
  if (!program) return EFI_OUT_OF_RESOURCES;
  CopyMem(program.Get(), Image, bodySize);
  if (IsBanked(layout)) return ProgramBank(Device, DeviceClass, layout, program.Get(), bodySize);
  SunplusPlainTrailer(image.First(bodySize), program.Get() + bodySize);
  return SunplusProgram(Device, DeviceClass, program.Get(), programSize);
}

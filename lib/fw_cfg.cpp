#include "lib/fw_cfg.h"

#include "lib/ascii_string.h"
#include "lib/cpu_io.h"

namespace {

constexpr UINTN kSelectorPort = 0x510;
constexpr UINTN kDataPort = 0x511;
constexpr UINT16 kSignatureKey = 0x0000;
constexpr UINT16 kFileDirectoryKey = 0x0019;
constexpr UINTN kFileNameSize = 56;

void Select(UINT16 Key) { IoWrite16(kSelectorPort, Key); }

void ReadBytes(VOID* Buffer, UINTN Size) {
  auto* bytes = static_cast<UINT8*>(Buffer);
  for (UINTN i = 0; i < Size; ++i) bytes[i] = IoRead8(kDataPort);
}

// The directory's numbers are big-endian.
UINT32 ReadBigEndian32() {
  UINT8 b[4];
  ReadBytes(b, sizeof b);
  return (UINT32(b[0]) << 24) | (UINT32(b[1]) << 16) | (UINT32(b[2]) << 8) | b[3];
}

UINT16 ReadBigEndian16() {
  UINT8 b[2];
  ReadBytes(b, sizeof b);
  return static_cast<UINT16>((b[0] << 8) | b[1]);
}

bool DevicePresent() {
  CHAR8 signature[5] = {};
  Select(kSignatureKey);
  ReadBytes(signature, 4);
  return AsciiStrCmp(signature, "QEMU") == 0;
}

}  // namespace

UINTN FwCfgReadFile(const CHAR8* Name, CHAR8* Buffer, UINTN BufferSize) {
  if (Name == nullptr || Buffer == nullptr || BufferSize == 0) return 0;
  Buffer[0] = '\0';
  if (!DevicePresent()) return 0;
  Select(kFileDirectoryKey);
  const UINT32 count = ReadBigEndian32();
  for (UINT32 i = 0; i < count; ++i) {
    const UINT32 size = ReadBigEndian32();
    const UINT16 key = ReadBigEndian16();
    ReadBigEndian16();  // reserved
    CHAR8 name[kFileNameSize + 1] = {};
    ReadBytes(name, kFileNameSize);
    if (AsciiStrCmp(name, Name) != 0) continue;
    const UINTN copied = size < BufferSize - 1 ? size : BufferSize - 1;
    Select(key);
    ReadBytes(Buffer, copied);
    Buffer[copied] = '\0';
    return size;
  }
  return 0;
}

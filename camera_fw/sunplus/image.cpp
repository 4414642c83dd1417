#include "camera_fw/sunplus/image.h"

#include "lib/mem.h"

namespace {

// Bounds-checked reads: a value past the end of the image never matches.
BOOLEAN ByteIs(ByteSpan Image, UINTN Offset, UINT8 Value) { return Offset < Image.Size() && Image[Offset] == Value; }

BOOLEAN BytesAre(ByteSpan Image, UINTN Offset, const CHAR8* Text, UINTN Length) {
  if (Offset > Image.Size() || Length > Image.Size() - Offset) return FALSE;
  return CompareMem(Image.Data() + Offset, Text, Length) == 0;
}

BOOLEAN LittleWord(ByteSpan Image, UINTN Offset, UINT16* Value) {
  if (Offset > Image.Size() || Image.Size() - Offset < 2) return FALSE;
  *Value = static_cast<UINT16>(Image[Offset] | (Image[Offset + 1] << 8));
  return TRUE;
}

BOOLEAN BigWord(ByteSpan Image, UINTN Offset, UINT16* Value) {
  if (Offset > Image.Size() || Image.Size() - Offset < 2) return FALSE;
  *Value = static_cast<UINT16>((Image[Offset] << 8) | Image[Offset + 1]);
  return TRUE;
}

EFI_STATUS ReadIds(ByteSpan Image, UINTN VendorAt, UINTN ProductAt, UINTN VersionAt, SUNPLUS_IMAGE_ID* Id) {
  return LittleWord(Image, VendorAt, &Id->IdVendor) && LittleWord(Image, ProductAt, &Id->IdProduct) &&
                 LittleWord(Image, VersionAt, &Id->BcdDevice)
             ? EFI_SUCCESS
             : EFI_LOAD_ERROR;
}

// The big-endian word at bytes 4..5 is a table offset T; the word at T + Step locates the
// device descriptor D; the ids are at D + 10, D + 12, D + 14.
EFI_STATUS ReadIdsByTable(ByteSpan Image, UINTN Step, SUNPLUS_IMAGE_ID* Id) {
  UINT16 table = 0;
  UINT16 descriptor = 0;
  if (!BigWord(Image, 4, &table) || !BigWord(Image, static_cast<UINTN>(table) + Step, &descriptor))
    return EFI_LOAD_ERROR;
  const UINTN d = descriptor;
  return ReadIds(Image, d + 10, d + 12, d + 14, Id);
}

// Pattern bytes given as kEitherZeroOrOne match 0x00 or 0x01.
constexpr UINT16 kEitherZeroOrOne = 0x100;
constexpr UINTN kDescriptorPatternLength = 8;
constexpr UINT16 kUsb3Descriptor[kDescriptorPatternLength] = {0x12, 0x01, 0x00, 0x03, 0xEF, 0x02, 0x01, 0x09};
constexpr UINT16 kUsb2Descriptor[kDescriptorPatternLength] = {0x12, 0x01, kEitherZeroOrOne, 0x02,
                                                              0xEF, 0x02, 0x01, 0x40};
constexpr UINTN kEmbeddedSearchFrom = 4096;
constexpr UINTN kEmbeddedSearchTo = 20480;
// A "TONY" block: the marker, then idVendor, idProduct and bcdDevice as little-endian words.
constexpr const CHAR8* kTonyMarker = "TONY";

// The first embedded device descriptor starting with Pattern in [From, To), with room for
// its ids (offsets 8, 10, 12).
BOOLEAN FindDescriptor(ByteSpan Image, const UINT16* Pattern, UINTN From, UINTN To, UINTN* At) {
  if (To > Image.Size()) To = Image.Size();
  for (UINTN offset = From; offset + 14 <= To; ++offset) {
    UINTN i = 0;
    for (; i < kDescriptorPatternLength; ++i) {
      const UINT8 b = Image[offset + i];
      if (Pattern[i] == kEitherZeroOrOne ? (b != 0x00 && b != 0x01) : b != Pattern[i]) break;
    }
    if (i == kDescriptorPatternLength) {
      *At = offset;
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS IdentifyFromBlocks(ByteSpan Image, SUNPLUS_IMAGE_ID* Id) {
  for (UINTN offset = 0; offset + 10 <= Image.Size(); ++offset)
    if (BytesAre(Image, offset, kTonyMarker, 4)) return ReadIds(Image, offset + 4, offset + 6, offset + 8, Id);
  UINTN at = 0;
  if (FindDescriptor(Image, kUsb2Descriptor, 0, Image.Size(), &at)) return ReadIds(Image, at + 8, at + 10, at + 12, Id);
  return EFI_LOAD_ERROR;
}

}  // namespace

CHAR8 SunplusImageClass(ByteSpan Image) {
  const BOOLEAN header89 = ByteIs(Image, 0, 0x89);
  if (ByteIs(Image, 256, 0x95) && ByteIs(Image, 257, 0x27)) return 'n';
  if (header89 && (ByteIs(Image, 1, 0x19) || ByteIs(Image, 1, 0x1B))) return 'l';
  if (BytesAre(Image, 11, "2630", 4)) return 'j';
  if (Image.Size() > 10) {
    BOOLEAN lead = TRUE, gap = TRUE;
    for (UINTN i = 0; i < 4; ++i) lead = lead && Image[i] != 0xFF;
    for (UINTN i = 6; i <= 10; ++i) gap = gap && Image[i] == 0xFF;
    if (lead && gap) return 'j';
  }
  if (header89 && (ByteIs(Image, 1, 0x17) || ByteIs(Image, 1, 0x18))) return 'g';
  if (header89 && ByteIs(Image, 1, 0x16)) return ByteIs(Image, 26497, 0x12) ? 'e' : 'h';
  if (header89 && ByteIs(Image, 1, 0x26)) return 'i';
  if (ByteIs(Image, 0x8000, 0x12)) return 'c';
  if (ByteIs(Image, 46849, 0x12)) return 'd';
  if (ByteIs(Image, 26497, 0x12)) return 'e';
  if (BytesAre(Image, 256, "CY", 2) || BytesAre(Image, 256, "DZ", 2) ||
      (ByteIs(Image, 256, 0) && ByteIs(Image, 257, 0) && BytesAre(Image, 0x6100, "CY", 2)))
    return 'k';
  return 'o';
}

EFI_STATUS SunplusIdentifyImage(ByteSpan Image, CHAR8 ImageClass, SUNPLUS_IMAGE_ID* Id) {
  switch (ImageClass) {
    case 'd': return ReadIds(Image, 46858, 46860, 46862, Id);
    case 'e':
      if (!ByteIs(Image, 0, 0x89) || !ByteIs(Image, 1, 0x16)) return EFI_LOAD_ERROR;
      return ReadIds(Image, 26506, 26508, 26510, Id);
    case 'g':
    case 'h':
    case 'l': return ReadIdsByTable(Image, 22, Id);
    case 'i': return ReadIdsByTable(Image, 26, Id);
    case 'j': {
      UINTN at = 0;
      if (FindDescriptor(Image, kUsb3Descriptor, kEmbeddedSearchFrom, kEmbeddedSearchTo, &at))
        return ReadIds(Image, at + 8, at + 10, at + 12, Id);
      return ReadIdsByTable(Image, 26, Id);
    }
    case 'k':
    case 'n': return IdentifyFromBlocks(Image, Id);
    case 'o': return EFI_UNSUPPORTED;
    default: return EFI_LOAD_ERROR;
  }
}

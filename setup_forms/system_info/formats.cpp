#include "setup_forms/system_info/formats.h"

#include "lib/print.h"
#include "lib/unicode_string.h"

UINT32 CacheSizeKb(UINT16 InstalledSize) {
  if ((InstalledSize & 0x8000) != 0) return static_cast<UINT32>(InstalledSize & 0x7FFF) * 64;
  return InstalledSize;
}

VOID FormatCacheSize(UINT32 SizeKb, CHAR16* Text, UINTN TextSize) {
  if (SizeKb == 0) {
    UnicodeSPrint(Text, TextSize, u"0");
    return;
  }
  static constexpr const CHAR16* kUnits[] = {u" KB", u" MB", u" GB"};
  UINTN unit = 0;
  UINT32 value = SizeKb;
  while (unit < 2 && value % 1024 == 0) {
    value /= 1024;
    ++unit;
  }
  UnicodeSPrint(Text, TextSize, u"%d%s", static_cast<int>(value), kUnits[unit]);
}

VOID FormatBatteryText(UINT16 SerialNumber, UINT16 ManufactureDate, CHAR16* Text, UINTN TextSize) {
  const int year = ((ManufactureDate >> 9) & 0x7F) + 1980;
  const int month = (ManufactureDate >> 5) & 0x0F;
  const int day = ManufactureDate & 0x1F;
  UnicodeSPrint(Text, TextSize, u"%05d %04d/%02d/%02d", static_cast<int>(SerialNumber), year, month, day);
}

VOID FormatHexBytes(const UINT8* Bytes, UINTN Count, CHAR16* Text, UINTN TextSize) {
  static constexpr CHAR16 kDigits[] = u"0123456789ABCDEF";
  const UINTN room = TextSize / sizeof(CHAR16);
  if (room == 0) return;
  UINTN at = 0;
  for (UINTN i = 0; i < Count && at + 2 < room; ++i) {
    Text[at++] = kDigits[Bytes[i] >> 4];
    Text[at++] = kDigits[Bytes[i] & 0x0F];
  }
  Text[at] = 0;
}

VOID FormatHexRight(UINT64 Value, UINTN Width, CHAR16* Text, UINTN TextSize) {
  if (EFI_ERROR(UnicodeValueToStringS(Text, TextSize, RADIX_HEX, static_cast<INT64>(Value), Width)) && TextSize >= 2)
    Text[0] = 0;
}

VOID FormatMemoryContents(UINT32 SizeGb, const CHAR16* Manufacturer, CHAR16* Text, UINTN TextSize) {
  if (SizeGb == 0) {
    UnicodeSPrint(Text, TextSize, u"Empty");
    return;
  }
  if (Manufacturer != nullptr && StrCmp(Manufacturer, u"0000") != 0)
    UnicodeSPrint(Text, TextSize, u"%d GB %s", static_cast<int>(SizeGb), Manufacturer);
  else
    UnicodeSPrint(Text, TextSize, u"%d GB", static_cast<int>(SizeGb));
}

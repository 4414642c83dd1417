// The value formats of the system-information strings.
#pragma once
#include "uefi/base.h"

// Room for every formatted value but the long SMBIOS strings.
constexpr UINTN SYSINFO_TEXT_CHARS = 64;

// SMBIOS cache size word in KB: bit 15 set counts 64 KB units.
UINT32 CacheSizeKb(UINT16 InstalledSize);
// "0", "48 KB", "1 MB", "1536 KB", "2 GB": divided by 1024 while it stays whole.
VOID FormatCacheSize(UINT32 SizeKb, CHAR16* Text, UINTN TextSize);
// "%05d %04d/%02d/%02d" of a battery serial number and its packed manufacture date
// (bits 15..9 year since 1980, 8..5 month, 4..0 day).
VOID FormatBatteryText(UINT16 SerialNumber, UINT16 ManufactureDate, CHAR16* Text, UINTN TextSize);
// Count bytes as upper-case hexadecimal digits, in byte order.
VOID FormatHexBytes(const UINT8* Bytes, UINTN Count, CHAR16* Text, UINTN TextSize);
// Value as upper-case hexadecimal right-aligned (blank-padded) in Width characters.
VOID FormatHexRight(UINT64 Value, UINTN Width, CHAR16* Text, UINTN TextSize);
// "Empty" for 0 GB; "N GB", followed by " Manufacturer" when one is given and is not "0000".
VOID FormatMemoryContents(UINT32 SizeGb, const CHAR16* Manufacturer, CHAR16* Text, UINTN TextSize);

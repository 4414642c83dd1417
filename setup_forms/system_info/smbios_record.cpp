#include "setup_forms/system_info/smbios_record.h"

#include "lib/mem.h"
#include "lib/string_convert.h"

namespace {

const UINT8* Bytes(const EFI_SMBIOS_TABLE_HEADER* record) { return reinterpret_cast<const UINT8*>(record); }

BOOLEAN ReadField(const EFI_SMBIOS_TABLE_HEADER* record, UINTN offset, UINTN size, VOID* value) {
  if (record == nullptr || offset + size > record->Length) return FALSE;
  CopyMem(value, Bytes(record) + offset, size);
  return TRUE;
}

constexpr CHAR8 kEmpty[] = "";
// A string area longer than this is taken as malformed.
constexpr UINTN kMaxStringArea = 0x10000;

}  // namespace

BOOLEAN SmbiosByte(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT8* Value) {
  return ReadField(Record, Offset, sizeof(*Value), Value);
}
BOOLEAN SmbiosWord(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT16* Value) {
  return ReadField(Record, Offset, sizeof(*Value), Value);
}
BOOLEAN SmbiosDword(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT32* Value) {
  return ReadField(Record, Offset, sizeof(*Value), Value);
}
BOOLEAN SmbiosQword(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT64* Value) {
  return ReadField(Record, Offset, sizeof(*Value), Value);
}

const CHAR8* SmbiosAsciiString(const EFI_SMBIOS_TABLE_HEADER* Record, UINT8 Number) {
  if (Record == nullptr) return nullptr;
  if (Number == 0) return kEmpty;
  const auto* text = reinterpret_cast<const CHAR8*>(Bytes(Record) + Record->Length);
  // The area ends with an empty string (the double NUL); a record without strings has two NULs.
  UINTN at = 0;
  for (UINT8 n = 1; at < kMaxStringArea && text[at] != 0; ++n) {
    if (n == Number) return text + at;
    while (at < kMaxStringArea && text[at] != 0) ++at;
    ++at;
  }
  return nullptr;
}

CHAR16* SmbiosFieldString(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset) {
  UINT8 number = 0;
  if (!SmbiosByte(Record, Offset, &number)) return nullptr;
  const CHAR8* text = SmbiosAsciiString(Record, number);
  return text != nullptr ? AsciiStrToUnicodeStrAlloc(text) : nullptr;
}

// PLATFORM_INFO_PROTOCOL for the kit: the platform information record summarised from the
// firmware's SMBIOS table, found through the system table (3.0 entry point first, else 2.x).
// Every structure is checked against the table's length: a structure or string set running
// past the end stops the walk, and only what was read before counts.
#include "lib/ascii_string.h"
#include "lib/config_table.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "platform/kit/kit.h"
#include "velk/setup_forms_platform.h"

namespace {

constexpr EFI_GUID kSmbiosTableGuid = {0xeb9d2d31, 0x2d88, 0x11d3, {0x9a, 0x16, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
constexpr EFI_GUID kSmbios3TableGuid = {0xf2fd1544, 0x9794, 0x4a2c, {0x99, 0x2e, 0xe5, 0xbb, 0xcf, 0x20, 0xe3, 0x94}};

UINT16 Word(const UINT8* At) { return static_cast<UINT16>(At[0] | At[1] << 8); }
UINT32 Dword(const UINT8* At) { return static_cast<UINT32>(Word(At) | static_cast<UINT32>(Word(At + 2)) << 16); }

// String Number (1-based) of the structure whose string set is Strings..End; nullptr when
// absent. The set was checked to end in a double NUL inside the table.
const CHAR8* StringOf(const UINT8* Strings, const UINT8* End, UINT8 Number) {
  if (Number == 0) return nullptr;
  const UINT8* at = Strings;
  for (UINT8 n = 1; at < End && *at != 0; ++n) {
    if (n == Number) return reinterpret_cast<const CHAR8*>(at);
    while (at < End && *at != 0) ++at;
    ++at;
  }
  return nullptr;
}

// The processor makers whose microcode revision is read by clearing MSR 0x8B and running
// CPUID leaf 1 before reading it.
bool MicrocodeByCpuid(const CHAR8* Maker) {
  return Maker != nullptr && (AsciiStrCmp(Maker, "GenuineIntel") == 0 || AsciiStrCmp(Maker, "Intel(R) Corporation") == 0 ||
                              AsciiStrCmp(Maker, "Intel") == 0);
}

UINT8 Saturate(UINTN Count) { return Count > 0xFF ? 0xFF : static_cast<UINT8>(Count); }

}  // namespace

EFI_STATUS KitPlatformRecordFromSmbios(const UINT8* Table, UINTN Size, PLATFORM_INFO_RECORD* Record) {
  if (Table == nullptr || Record == nullptr) return EFI_INVALID_PARAMETER;
  ZeroMem(Record, sizeof *Record);
  UINT8* out = Record->Bytes;
  UINTN processors = 0, memoryDevices = 0, videoDevices = 0;
  UINT64 memoryMiB = 0;
  bool firstProcessor = true;
  for (UINTN at = 0; Size - at >= 4;) {
    const UINT8* s = Table + at;
    const UINT8 type = s[0], length = s[1];
    if (length < 4 || Size - at < length) break;
    // The string set: up to the double NUL, which must lie inside the table.
    UINTN end = at + length;
    while (end + 1 < Size && !(Table[end] == 0 && Table[end + 1] == 0)) ++end;
    if (end + 1 >= Size) break;
    const UINT8* strings = Table + at + length;
    const UINT8* stringsEnd = Table + end;
    switch (type) {
      case 0:  // BIOS: system and embedded-controller firmware releases (0xFF: none)
        if (length >= 0x18) {
          out[0] = s[0x14] == 0xFF ? 0 : s[0x14], out[1] = s[0x15] == 0xFF ? 0 : s[0x15];
          out[2] = s[0x16] == 0xFF ? 0 : s[0x16], out[3] = s[0x17] == 0xFF ? 0 : s[0x17];
        }
        break;
      case 1:  // system: wake-up type
        if (length >= 0x19) out[15] = s[0x18];
        break;
      case 2:  // base board: board type
        if (length >= 0x0E) out[5] = s[0x0D];
        break;
      case 3:  // chassis: type without the lock bit
        if (length >= 0x06) out[4] = s[0x05] & 0x7F;
        break;
      case 4:  // processor: populated sockets; cores and maker of the first one
        if (length >= 0x1A && (s[0x18] & 0x40) != 0) {
          ++processors;
          if (firstProcessor) {
            firstProcessor = false;
            if (length >= 0x24) out[7] = s[0x23];
            out[8] = MicrocodeByCpuid(StringOf(strings, stringsEnd, s[0x07])) ? 1 : 0;
          }
        }
        break;
      case 17:  // memory device: installed modules and their sizes
        if (length >= 0x0E) {
          const UINT16 size = Word(s + 0x0C);
          if (size == 0) break;
          ++memoryDevices;
          if (size == 0x7FFF && length >= 0x20) memoryMiB += Dword(s + 0x1C) & 0x7FFFFFFF;
          else if (size != 0xFFFF) memoryMiB += (size & 0x8000) ? (size & 0x7FFF) / 1024u : size;
        }
        break;
      case 41:  // on-board device: video controllers
        if (length >= 0x06 && (s[0x05] & 0x7F) == 0x03) ++videoDevices;
        break;
      default:
        break;
    }
    at = end + 2;
    if (type == 127) break;
  }
  out[6] = Saturate(processors);
  out[9] = Saturate(memoryDevices);
  const UINT32 mib = memoryMiB > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT32>(memoryMiB);
  out[11] = static_cast<UINT8>(mib), out[12] = static_cast<UINT8>(mib >> 8);
  out[13] = static_cast<UINT8>(mib >> 16), out[14] = static_cast<UINT8>(mib >> 24);
  out[20] = Saturate(videoDevices);
  out[22] = videoDevices >= 2 ? 1 : 0;
  return EFI_SUCCESS;
}

namespace {

// The structure table the firmware publishes: EFI_NOT_FOUND without an entry point whose
// anchor and checksum are right.
EFI_STATUS FindSmbiosTable(const UINT8** Table, UINTN* Size) {
  VOID* entry = nullptr;
  if (!EFI_ERROR(EfiGetSystemConfigurationTable(&kSmbios3TableGuid, &entry)) && entry != nullptr) {
    const auto* e = static_cast<const UINT8*>(entry);
    const UINT8 length = e[6];
    UINT8 sum = 0;
    for (UINTN i = 0; i < length; ++i) sum = static_cast<UINT8>(sum + e[i]);
    if (CompareMem(e, "_SM3_", 5) == 0 && length >= 0x18 && sum == 0) {
      UINT64 address = 0;
      CopyMem(&address, e + 0x10, sizeof address);
      *Table = reinterpret_cast<const UINT8*>(static_cast<UINTN>(address));
      *Size = Dword(e + 0x0C);
      return *Table == nullptr ? EFI_NOT_FOUND : EFI_SUCCESS;
    }
  }
  if (!EFI_ERROR(EfiGetSystemConfigurationTable(&kSmbiosTableGuid, &entry)) && entry != nullptr) {
    const auto* e = static_cast<const UINT8*>(entry);
    const UINT8 length = e[5];
    UINT8 sum = 0;
    for (UINTN i = 0; i < length; ++i) sum = static_cast<UINT8>(sum + e[i]);
    if (CompareMem(e, "_SM_", 4) == 0 && length >= 0x1F && sum == 0) {
      *Table = reinterpret_cast<const UINT8*>(static_cast<UINTN>(Dword(e + 0x18)));
      *Size = Word(e + 0x16);
      return *Table == nullptr ? EFI_NOT_FOUND : EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetPlatformRecord(PLATFORM_INFO_RECORD* Record) {
  if (Record == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8* table = nullptr;
  UINTN size = 0;
  const EFI_STATUS status = FindSmbiosTable(&table, &size);
  if (EFI_ERROR(status)) return status;
  return KitPlatformRecordFromSmbios(table, size, Record);
}

constinit PLATFORM_INFO_PROTOCOL mPlatformInfo = {GetPlatformRecord};

}  // namespace

EFI_STATUS InstallKitPlatformInfo() {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &PLATFORM_INFO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &mPlatformInfo);
}

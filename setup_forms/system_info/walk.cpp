#include "setup_forms/system_info/walk.h"

#include "lib/cpu_io.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "setup_forms/start/display_flags.h"
#include "setup_forms/system_info/smbios_record.h"
#include "setup_forms/system_info/formats.h"
#include "velk/platform_variables.h"

namespace {

// Formatted-area offsets of the fields read.
namespace bios {
constexpr UINTN kVersion = 0x05, kReleaseDate = 0x08;
}
namespace system {
constexpr UINTN kProductName = 0x05, kSerialNumber = 0x07, kSkuNumber = 0x19, kFamily = 0x1A;
}
namespace board {
constexpr UINTN kProduct = 0x05, kSerialNumber = 0x07;
}
namespace enclosure {
constexpr UINTN kAssetTag = 0x08;
}
namespace processor {
constexpr UINTN kId = 0x08, kVersion = 0x10, kCurrentSpeed = 0x16, kL1Handle = 0x1A, kL2Handle = 0x1C,
                kL3Handle = 0x1E, kCoreCount = 0x23;
}
namespace cache {
constexpr UINTN kConfiguration = 0x05, kInstalledSize = 0x09, kSystemCacheType = 0x11;
constexpr UINT8 kDataCache = 4;
}
namespace memory_range {
constexpr UINTN kStart = 0x04, kEnd = 0x08, kExtendedStart = 0x0F, kExtendedEnd = 0x17;
}
namespace memory_device {
constexpr UINTN kArrayHandle = 0x04, kSize = 0x0C, kLocator = 0x10, kSpeed = 0x15, kManufacturer = 0x17,
                kExtendedSize = 0x1C, kConfiguredSpeed = 0x20;
}
namespace battery {
constexpr UINTN kSerialNumber = 0x10, kManufactureDate = 0x12;
}

constexpr UINTN kBiosTextChars = 99;
constexpr UINT32 kMicrocodeMsr = 0x8B;
constexpr UINTN kTagChars = 81;          // characters 0..80 of "VELK_TAGS"
constexpr UINTN kShownMemorySlots = 16;
constexpr UINTN kSlotsPerGroup = 8;

// Sets Key to the string at Offset of Record; no string, no value.
VOID SetFieldKey(SETUP_STRING_UPDATE_PROTOCOL* update, UINTN key, const EFI_SMBIOS_TABLE_HEADER* record, UINTN offset) {
  PoolPtr<CHAR16> text(SmbiosFieldString(record, offset));
  if (text) SetKeyText(update, key, text.Get());
}

VOID HandleBios(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record) {
  PoolPtr<CHAR16> version(SmbiosFieldString(record, bios::kVersion));
  PoolPtr<CHAR16> date(SmbiosFieldString(record, bios::kReleaseDate));
  if (version && date) {
    CHAR16 text[kBiosTextChars + 1];
    UnicodeSPrint(text, sizeof(text), u"%s  %s", version.Get(), date.Get());
    SetKeyText(update, 1, text);
  }
  if (version) SetKeyText(update, 43, version.Get());
  if (date) SetKeyText(update, 44, date.Get());
}

VOID HandleSystem(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record, SYSINFO_WALK* walk) {
  PoolPtr<CHAR16> product(SmbiosFieldString(record, system::kProductName));
  if (product) {
    SetKeyText(update, 3, product.Get());
    walk->LongProductNameFlag = StrLen(product.Get()) > KEY_TEXT_PIECE_LIMIT ? 1 : 0;
  }
  SetFieldKey(update, 4, record, system::kSerialNumber);
  SetFieldKey(update, 6, record, system::kSkuNumber);
  SetFieldKey(update, 21, record, system::kFamily);
}

// The asset tracking number: the first characters of "VELK_TAGS" (empty when unreadable).
VOID SetAssetTrackingNumber(SETUP_STRING_UPDATE_PROTOCOL* update, SYSINFO_WALK* walk) {
  CHAR16 tag[kTagChars + 1] = {};
  UINT8* tags = nullptr;
  UINTN size = 0;
  if (!EFI_ERROR(GetVariable2(u"VELK_TAGS", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&tags), &size))) {
    CopyMem(tag, tags, size < kTagChars * sizeof(CHAR16) ? size & ~static_cast<UINTN>(1) : kTagChars * sizeof(CHAR16));
    FreePool(tags);
  }
  BOOLEAN split = FALSE;
  if (!EFI_ERROR(SetKeyTextInTwo(update, 12, tag, &split))) walk->AssetSplitFlag = split ? 1 : 0;
}

// FALSE ends the walk: the asset tag could not be set.
BOOLEAN HandleEnclosure(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record,
                        SYSINFO_WALK* walk) {
  PoolPtr<CHAR16> assetTag(SmbiosFieldString(record, enclosure::kAssetTag));
  if (assetTag) {
    BOOLEAN split = FALSE;
    if (EFI_ERROR(SetKeyTextInTwo(update, 10, assetTag.Get(), &split))) return FALSE;
    walk->AssetSplitFlag = split ? 1 : 0;
  }
  SetAssetTrackingNumber(update, walk);
  return TRUE;
}

// MicroCode revision: with PlatformSupport byte 7 set the revision is read the documented way
// (clear the MSR, CPUID leaf 1, read back its upper half); otherwise the raw MSR is shown.
VOID SetMicrocodeRevision(SETUP_STRING_UPDATE_PROTOCOL* update, UINTN key) {
  UINT8* support = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"PlatformSupport", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&support), &size)))
    return;
  const BOOLEAN revisionByCpuid = size > 7 && support[7] != 0;
  FreePool(support);
  CHAR16 text[SYSINFO_TEXT_CHARS];
  if (revisionByCpuid) {
    AsmWriteMsr64(kMicrocodeMsr, 0);
    AsmCpuid(1, nullptr, nullptr, nullptr, nullptr);
    FormatHexRight(AsmReadMsr64(kMicrocodeMsr) >> 32, 8, text, sizeof(text));
  } else {
    FormatHexRight(AsmReadMsr64(kMicrocodeMsr), 16, text, sizeof(text));
  }
  SetKeyText(update, key, text);
}

VOID HandleProcessor(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record, SYSINFO_WALK* walk) {
  if (walk->ProcessorCount >= SYSINFO_PROCESSORS) return;
  const UINTN i = walk->ProcessorCount++;
  SYSINFO_PROCESSOR& cpu = walk->Processors[i];
  cpu.L1CacheHandle = cpu.L2CacheHandle = cpu.L3CacheHandle = 0xFFFF;
  SmbiosWord(record, processor::kL1Handle, &cpu.L1CacheHandle);
  SmbiosWord(record, processor::kL2Handle, &cpu.L2CacheHandle);
  SmbiosWord(record, processor::kL3Handle, &cpu.L3CacheHandle);

  CHAR16 text[SYSINFO_TEXT_CHARS];
  SetFieldKey(update, 47 + i, record, processor::kVersion);
  UINT8 id = 0;
  if (SmbiosByte(record, processor::kId, &id)) {
    FormatHexRight(id & 0x0F, 2, text, sizeof(text));
    SetKeyText(update, 51 + i, text);
  }
  UINT16 speed = 0;
  if (SmbiosWord(record, processor::kCurrentSpeed, &speed)) {
    UnicodeSPrint(text, sizeof(text), u"%4d MHz", static_cast<int>(speed));
    SetKeyText(update, 49 + i, text);
  }
  UINT8 cores = 0;
  if (SmbiosByte(record, processor::kCoreCount, &cores)) {
    UnicodeSPrint(text, sizeof(text), u"%2d", static_cast<int>(cores));
    SetKeyText(update, 123 + i, text);
  }
  SetMicrocodeRevision(update, 53 + i);
}

VOID HandleCache(const EFI_SMBIOS_TABLE_HEADER* record, SYSINFO_WALK* walk) {
  UINT16 configuration = 0, installed = 0;
  UINT8 systemType = 0;
  SmbiosWord(record, cache::kConfiguration, &configuration);
  SmbiosWord(record, cache::kInstalledSize, &installed);
  SmbiosByte(record, cache::kSystemCacheType, &systemType);
  SYSINFO_CACHE_CLASS cls;
  switch (configuration & 0x3) {
    case 2: cls = CacheL3; break;
    case 1: cls = CacheL2; break;
    default: cls = systemType == cache::kDataCache ? CacheL1Data : CacheL1Instruction; break;
  }
  if (walk->CacheCount[cls] >= SYSINFO_CACHES_PER_CLASS) return;
  walk->Caches[cls][walk->CacheCount[cls]++] = {record->Handle, CacheSizeKb(installed)};
}

// Key 14: the size of a mapped address range. Ranges beyond 4 GB carry their bounds in the
// extended fields (bytes), with the 32-bit fields all ones.
VOID HandleMemoryRange(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record) {
  UINT32 start = 0, end = 0;
  if (!SmbiosDword(record, memory_range::kStart, &start) || !SmbiosDword(record, memory_range::kEnd, &end)) return;
  UINT64 megabytes;
  UINT64 extendedStart = 0, extendedEnd = 0;
  if (start == 0xFFFFFFFF && SmbiosQword(record, memory_range::kExtendedStart, &extendedStart) &&
      SmbiosQword(record, memory_range::kExtendedEnd, &extendedEnd) && extendedEnd >= extendedStart) {
    megabytes = (extendedEnd - extendedStart + 1) >> 20;
  } else {
    megabytes = static_cast<UINT32>(end - start + 1) / 1024;
  }
  CHAR16 text[SYSINFO_TEXT_CHARS];
  UnicodeSPrint(text, sizeof(text), u"%ld MB", static_cast<INT64>(megabytes));
  SetKeyText(update, 14, text);
}

VOID HandleMemoryDevice(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record,
                        SYSINFO_WALK* walk) {
  UINT16 speed = 0, configured = 0;
  if (SmbiosWord(record, memory_device::kSpeed, &speed) && speed != 0 &&
      SmbiosWord(record, memory_device::kConfiguredSpeed, &configured)) {
    CHAR16 text[SYSINFO_TEXT_CHARS];
    UnicodeSPrint(text, sizeof(text), u"%d MHz", static_cast<int>(configured));
    SetKeyText(update, 55, text);
  }
  if (walk->MemoryDeviceCount < SYSINFO_MEMORY_DEVICES) walk->MemoryDevices[walk->MemoryDeviceCount++] = record;
}

VOID HandleBattery(SETUP_STRING_UPDATE_PROTOCOL* update, const EFI_SMBIOS_TABLE_HEADER* record, SYSINFO_WALK* walk) {
  if (walk->BatteryCount >= 2) return;
  const UINTN i = walk->BatteryCount++;
  UINT16 serial = 0, date = 0;
  if (!SmbiosWord(record, battery::kSerialNumber, &serial) || !SmbiosWord(record, battery::kManufactureDate, &date))
    return;
  CHAR16 text[SYSINFO_TEXT_CHARS];
  FormatBatteryText(serial, date, text, sizeof(text));
  SetKeyText(update, 28 + i, text);
}

// The size of the cache class `cls` for a processor: the last matching record.
UINT32 CacheClassSize(const SYSINFO_WALK* walk, SYSINFO_CACHE_CLASS cls, UINT16 handle, BOOLEAN anyRecord) {
  UINT32 size = 0;
  for (UINTN i = 0; i < walk->CacheCount[cls]; ++i) {
    if (anyRecord || walk->Caches[cls][i].Handle == handle) size = walk->Caches[cls][i].SizeKb;
  }
  return size;
}

// A memory device's size in GB; FALSE for a size given in KB (bit 15 set, not "unknown").
BOOLEAN MemoryDeviceSizeGb(const EFI_SMBIOS_TABLE_HEADER* record, UINT32* sizeGb) {
  UINT16 size = 0;
  SmbiosWord(record, memory_device::kSize, &size);
  if (size == 0xFFFF) {
    *sizeGb = 0;
  } else if (size == 0x7FFF) {
    UINT32 extended = 0;
    SmbiosDword(record, memory_device::kExtendedSize, &extended);
    *sizeGb = (extended & 0x7FFFFFFF) / 1024;
  } else if ((size & 0x8000) == 0) {
    *sizeGb = size / 1024;
  } else {
    return FALSE;
  }
  return TRUE;
}

}  // namespace

VOID WalkSmbios(EFI_SMBIOS_PROTOCOL* Smbios, SETUP_STRING_UPDATE_PROTOCOL* Update, SYSINFO_WALK* Walk) {
  ZeroMem(Walk, sizeof(*Walk));
  Walk->AssetSplitFlag = -1;
  Walk->LongProductNameFlag = -1;
  EFI_SMBIOS_HANDLE handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER* record = nullptr;
  while (!EFI_ERROR(Smbios->GetNext(Smbios, &handle, nullptr, &record, nullptr))) {
    switch (record->Type) {
      case EFI_SMBIOS_TYPE_BIOS_INFORMATION: HandleBios(Update, record); break;
      case EFI_SMBIOS_TYPE_SYSTEM_INFORMATION: HandleSystem(Update, record, Walk); break;
      case EFI_SMBIOS_TYPE_BASEBOARD_INFORMATION:
        SetFieldKey(Update, 9, record, board::kSerialNumber);
        SetFieldKey(Update, 22, record, board::kProduct);
        break;
      case EFI_SMBIOS_TYPE_SYSTEM_ENCLOSURE:
        if (!HandleEnclosure(Update, record, Walk)) return;
        break;
      case EFI_SMBIOS_TYPE_PROCESSOR_INFORMATION: HandleProcessor(Update, record, Walk); break;
      case EFI_SMBIOS_TYPE_CACHE_INFORMATION: HandleCache(record, Walk); break;
      case EFI_SMBIOS_TYPE_PHYSICAL_MEMORY_ARRAY:
        if (!Walk->HaveMemoryArray) {
          Walk->HaveMemoryArray = TRUE;
          Walk->FirstMemoryArrayHandle = record->Handle;
        }
        break;
      case EFI_SMBIOS_TYPE_MEMORY_DEVICE: HandleMemoryDevice(Update, record, Walk); break;
      case EFI_SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS: HandleMemoryRange(Update, record); break;
      case EFI_SMBIOS_TYPE_PORTABLE_BATTERY: HandleBattery(Update, record, Walk); break;
      default: break;
    }
  }
}

VOID SetCacheSizes(SETUP_STRING_UPDATE_PROTOCOL* Update, const SYSINFO_WALK* Walk) {
  for (UINTN i = 0; i < Walk->ProcessorCount; ++i) {
    const SYSINFO_PROCESSOR& cpu = Walk->Processors[i];
    const UINT32 l1 = CacheClassSize(Walk, CacheL1Data, cpu.L1CacheHandle, TRUE) +
                      CacheClassSize(Walk, CacheL1Instruction, cpu.L1CacheHandle, TRUE);
    const UINT32 l2 = CacheClassSize(Walk, CacheL2, cpu.L2CacheHandle, FALSE);
    const UINT32 l3 = CacheClassSize(Walk, CacheL3, cpu.L3CacheHandle, FALSE);
    CHAR16 l1Text[SYSINFO_TEXT_CHARS], l2Text[SYSINFO_TEXT_CHARS], l3Text[SYSINFO_TEXT_CHARS];
    FormatCacheSize(l1, l1Text, sizeof(l1Text));
    FormatCacheSize(l2, l2Text, sizeof(l2Text));
    FormatCacheSize(l3, l3Text, sizeof(l3Text));
    CHAR16 text[3 * SYSINFO_TEXT_CHARS];
    UnicodeSPrint(text, sizeof(text), u"%s / %s / %s", l1Text, l2Text, l3Text);
    SetKeyText(Update, 45 + i, text);
  }
}

VOID SetMemorySlots(SETUP_STRING_UPDATE_PROTOCOL* Update, const SYSINFO_WALK* Walk) {
  UINTN counted = 0;          // j of the last counted record
  UINT32 countedSizeGb = 0;   // its size
  for (UINTN r = 0; r < Walk->MemoryDeviceCount; ++r) {
    const EFI_SMBIOS_TABLE_HEADER* record = Walk->MemoryDevices[r];
    UINT32 sizeGb = 0;
    if (MemoryDeviceSizeGb(record, &sizeGb)) {
      ++counted;
      countedSizeGb = sizeGb;
    } else if (counted == 0) {
      continue;  // a KB-sized record with no counted record before it
    } else {
      sizeGb = countedSizeGb;  // shown in the previous record's slot with its size
    }
    if (counted > kShownMemorySlots) continue;
    const UINTN slot = (counted - 1) % kSlotsPerGroup;
    UINT16 arrayHandle = 0;
    SmbiosWord(record, memory_device::kArrayHandle, &arrayHandle);
    const BOOLEAN firstArray = Walk->HaveMemoryArray && arrayHandle == Walk->FirstMemoryArrayHandle;
    PoolPtr<CHAR16> locator(SmbiosFieldString(record, memory_device::kLocator));
    PoolPtr<CHAR16> manufacturer(SmbiosFieldString(record, memory_device::kManufacturer));
    if (locator) SetKeyText(Update, (firstArray ? 56 : 64) + slot, locator.Get());
    CHAR16 contents[2 * SYSINFO_TEXT_CHARS];
    FormatMemoryContents(sizeGb, manufacturer.Get(), contents, sizeof(contents));
    SetKeyText(Update, (firstArray ? 72 : 80) + slot, contents);
  }
}

#include "setup_forms/system_info/build.h"

#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "setup_forms/start/display_flags.h"
#include "setup_forms/services/platform_queries.h"
#include "setup_forms/system_info/formats.h"
#include "setup_forms/system_info/walk.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINTN kFeatureByteChars = 249;
constexpr UINTN kBuildIdSize = 112;
constexpr UINTN kMudUuidOffset = 414;
constexpr UINTN kUuidSize = 16;
constexpr UINTN kBornOnDateSize = 8;
constexpr UINTN kCpuFlagsSize = 6;
constexpr UINT32 kPersistentAttributes = 0x7;

// "SetupMemFlags" bytes this build decides; the others are kept.
constexpr UINTN kAssetSplitByte = 0;
constexpr UINTN kFeaturePiecesByte = 1;
constexpr UINTN kLongProductNameByte = 4;
constexpr UINTN kUuidShownByte = 5;

// A fixed-size variable as a CHAR16 string of at most MaxChars characters. NULL when it
// cannot be read or out of memory.
CHAR16* ReadStringVariable(const CHAR16* name, const EFI_GUID* guid, UINTN maxChars) {
  UINT8* data = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(name, guid, reinterpret_cast<VOID**>(&data), &size))) return nullptr;
  auto* text = static_cast<CHAR16*>(AllocateZeroPool((maxChars + 1) * sizeof(CHAR16)));
  if (text != nullptr) {
    const UINTN bytes = size / sizeof(CHAR16) < maxChars ? size & ~static_cast<UINTN>(1) : maxChars * sizeof(CHAR16);
    CopyMem(text, data, bytes);
  }
  FreePool(data);
  return text;
}

// Reads exactly Size bytes of a variable into Buffer.
BOOLEAN ReadExactVariable(const CHAR16* name, const EFI_GUID* guid, VOID* buffer, UINTN size, UINT32* attributes) {
  UINTN read = size;
  return !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(name), guid, attributes, &read, buffer)) && read == size;
}

VOID WriteCpuFlags(const SYSINFO_WALK& walk) {
  UINT8 flags[kCpuFlagsSize] = {};
  for (UINTN i = 0; i < walk.ProcessorCount; ++i) flags[i] = 1;
  SetSetupVolatileVariable(u"VelkCpuFlags", sizeof(flags), flags);
}

// Key 15: the feature byte text, split over keys 15..19 when long. Returns the piece count
// for "SetupMemFlags" byte 1, -1 when the key was not set.
INT16 SetFeatureByte(SETUP_STRING_UPDATE_PROTOCOL* update) {
  PoolPtr<CHAR16> text(ReadStringVariable(u"FactoryConfig", &FACTORY_DATA_GUID, kFeatureByteChars));
  if (!text) return -1;
  UINT8 pieces = 0;
  return EFI_ERROR(SetKeyTextInPieces(update, 15, text.Get(), &pieces)) ? -1 : pieces;
}

VOID SetBuildId(SETUP_STRING_UPDATE_PROTOCOL* update) {
  PoolPtr<CHAR16> text(ReadStringVariable(u"BuildId", &FACTORY_DATA_GUID, kBuildIdSize / sizeof(CHAR16) - 1));
  if (text) SetKeyText(update, 20, text.Get());
}

// Key 41: month/day/year from the eight ASCII digits of "BornOnDate".
VOID SetBornOnDate(SETUP_STRING_UPDATE_PROTOCOL* update) {
  CHAR8 date[kBornOnDateSize] = {};
  CHAR16 text[SYSINFO_TEXT_CHARS];
  if (ReadExactVariable(u"BornOnDate", &BORN_ON_DATE_GUID, date, sizeof(date), nullptr)) {
    CHAR8 year[5] = {date[0], date[1], date[2], date[3], 0};
    CHAR8 month[3] = {date[4], date[5], 0};
    CHAR8 day[3] = {date[6], date[7], 0};
    UnicodeSPrint(text, sizeof(text), u"%a/%a/%a", month, day, year);
  } else {
    UnicodeSPrint(text, sizeof(text), u"00/00/0000");
  }
  SetKeyText(update, 41, text);
}

// Keys 8, 128 and 129. TRUE when the SMBIOS UUID (129) was set.
BOOLEAN SetUuids(SETUP_STRING_UPDATE_PROTOCOL* update) {
  CHAR16 text[SYSINFO_TEXT_CHARS];
  UINT8* mud = nullptr;
  UINTN size = 0;
  if (!EFI_ERROR(GetVariable2(u"VELK_MUD", &FACTORY_DATA_GUID, reinterpret_cast<VOID**>(&mud), &size)) &&
      size >= kMudUuidOffset + kUuidSize) {
    FormatHexBytes(mud + kMudUuidOffset, kUuidSize, text, sizeof(text));
    SetKeyText(update, 8, text);
    EFI_GUID uuid;
    CopyMem(&uuid, mud + kMudUuidOffset, sizeof(uuid));
    UnicodeSPrint(text, sizeof(text), u"%g", &uuid);
    SetKeyText(update, 128, text);
  }
  FreePool(mud);

  UINT8 smbiosUuid[kUuidSize];
  if (!ReadExactVariable(u"E83D2AA9", &FACTORY_DATA_GUID, smbiosUuid, sizeof(smbiosUuid), nullptr)) return FALSE;
  BOOLEAN allOnes = TRUE;
  for (UINT8 byte : smbiosUuid) allOnes = allOnes && byte == 0xFF;
  if (allOnes) return FALSE;
  FormatHexBytes(smbiosUuid, sizeof(smbiosUuid), text, sizeof(text));
  return !EFI_ERROR(SetKeyText(update, 129, text));
}

// Key 42: the date the current BIOS was first started, recorded on that boot.
VOID SetInstallationDate(SETUP_STRING_UPDATE_PROTOCOL* update) {
  EFI_TIME installed = {};
  if (!ReadExactVariable(u"BiosInstallDate", &PLATFORM_VARIABLE_GUID, &installed, sizeof(installed), nullptr)) {
    UINTN size = sizeof(installed);
    UINT8 probe = 0;
    // Only a missing variable is created; one of another size is left alone and not shown.
    if (gRT->GetVariable(const_cast<CHAR16*>(u"BiosInstallDate"), &PLATFORM_VARIABLE_GUID, nullptr, &size, &probe) !=
        EFI_NOT_FOUND)
      return;
    if (EFI_ERROR(gRT->GetTime(&installed, nullptr))) return;
    if (EFI_ERROR(gRT->SetVariable(const_cast<CHAR16*>(u"BiosInstallDate"), &PLATFORM_VARIABLE_GUID,
                                   kPersistentAttributes, sizeof(installed), &installed)))
      return;
  }
  CHAR16 text[SYSINFO_TEXT_CHARS];
  UnicodeSPrint(text, sizeof(text), u"%02d/%02d/%04d", static_cast<int>(installed.Month),
                static_cast<int>(installed.Day), static_cast<int>(installed.Year));
  SetKeyText(update, 42, text);
}

// Writes the decided bytes into "SetupMemFlags", keeping the others and its attributes.
VOID UpdateSetupMemFlags(INT16 assetSplit, INT16 featurePieces, INT16 longProductName, UINT8 uuidShown) {
  UINT8 flags[SETUP_MEM_FLAGS_SIZE] = {};
  UINT32 attributes = SETUP_VOLATILE_ATTRIBUTES;
  if (!ReadExactVariable(u"SetupMemFlags", &PLATFORM_VARIABLE_GUID, flags, sizeof(flags), &attributes)) {
    ZeroMem(flags, sizeof(flags));
    attributes = SETUP_VOLATILE_ATTRIBUTES;
  }
  if (assetSplit >= 0) flags[kAssetSplitByte] = static_cast<UINT8>(assetSplit);
  if (featurePieces >= 0) flags[kFeaturePiecesByte] = static_cast<UINT8>(featurePieces);
  if (longProductName >= 0) flags[kLongProductNameByte] = static_cast<UINT8>(longProductName);
  flags[kUuidShownByte] = uuidShown;
  gRT->SetVariable(const_cast<CHAR16*>(u"SetupMemFlags"), &PLATFORM_VARIABLE_GUID, attributes, sizeof(flags), flags);
}

constinit ProtocolCache mSmbios = {&EFI_SMBIOS_PROTOCOL_GUID};
constinit ProtocolCache mStringUpdate = {&SETUP_STRING_UPDATE_PROTOCOL_GUID};

}  // namespace

VOID EFIAPI BuildSystemInformation(EFI_EVENT Event, VOID* /*Context*/) {
  auto* smbios = LocateCached<EFI_SMBIOS_PROTOCOL>(mSmbios);
  auto* update = LocateCached<SETUP_STRING_UPDATE_PROTOCOL>(mStringUpdate);
  if (smbios != nullptr && update != nullptr) {
    auto* walk = static_cast<SYSINFO_WALK*>(AllocateZeroPool(sizeof(SYSINFO_WALK)));
    if (walk != nullptr) {
      WalkSmbios(smbios, update, walk);
      WriteCpuFlags(*walk);
      SetCacheSizes(update, walk);
      const INT16 featurePieces = SetFeatureByte(update);
      SetBuildId(update);
      SetBornOnDate(update);
      SetMemorySlots(update, walk);
      const BOOLEAN smbiosUuidShown = SetUuids(update);
      const UINT8 uuidShown = (PlatformInSpecialMode() || smbiosUuidShown) ? 1 : 0;
      UpdateSetupMemFlags(walk->AssetSplitFlag, featurePieces, walk->LongProductNameFlag, uuidShown);
      SetInstallationDate(update);
      FreePool(walk);
    }
  }
  gBS->CloseEvent(Event);
}

// What the recovery driver reads of its configuration before a run, from a configuration
// service that answers with the input's bytes: both source records (signing key and the
// URL, user and password strings the service hands over), the flags, the failover mask and
// entries, the download URL built from each record, the agent variables written from the
// second, and the platform variables "VelkCpr", "OsRecoveryNeeded",
// "OsRecoveryPendingTrigger", "OsRecoveryStatus" and "OsRecoveryInfoLog" read and (the log)
// edited in place.
// Input: a status byte (bit n set: slot n of the service fails), the two 320-byte records,
// the 26-byte mask, the trigger and configuration flags (8 bytes each), four 56-byte
// failover entries; then for each record three strings (a length byte, 0xFF for none, then
// that many UTF-16 characters); for each failover entry three ASCII strings (a length byte,
// 0xFF for none, then the characters); then five variables (a length byte, then the bytes; 0xFF:
// the variable is absent).
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/run/recovery_run.h"
#include "os_recovery/run/recovery_state.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/run/status_log.h"
#include "os_recovery/run/triggers.h"
#include "velk/os_recovery.h"
#include "velk/platform_variables.h"
#include "velk/recovery_config.h"

namespace {

constexpr UINTN kStringSlots[] = {RECOVERY_CONFIG_IMAGE_URL_OFFSET, RECOVERY_CONFIG_USER_NAME_OFFSET,
                                  RECOVERY_CONFIG_PASSWORD_OFFSET};

struct Answers {
  UINT8 failing = 0;
  std::vector<UINT8> records[2];
  std::vector<CHAR16> strings[2][3];  // per record and slot, NUL-terminated
  bool present[2][3] = {};           // false: the slot is NULL
  std::vector<UINT8> mask, triggerFlags, configFlags, entries;
  std::vector<CHAR8> failoverStrings[4][3];  // per entry 1..4 and slot, NUL-terminated
  bool failoverPresent[4][3] = {};
} gAnswers;

constexpr UINTN kFailoverSlots[] = {RECOVERY_FAILOVER_IMAGE_URL_OFFSET, RECOVERY_FAILOVER_USER_NAME_OFFSET,
                                    RECOVERY_FAILOVER_PASSWORD_OFFSET};

// The service hands out pool strings the driver frees.
EFI_STATUS FillRecord(UINTN which, UINT8* Record) {
  if (gAnswers.failing & (1u << which)) return EFI_DEVICE_ERROR;
  std::memcpy(Record, gAnswers.records[which].data(), RECOVERY_CONFIG_RECORD_SIZE);
  for (UINTN slot = 0; slot < 3; ++slot) {
    CHAR16* text = nullptr;
    if (gAnswers.present[which][slot]) {
      const std::vector<CHAR16>& source = gAnswers.strings[which][slot];
      text = static_cast<CHAR16*>(AllocateCopyPool(source.size() * sizeof(CHAR16), source.data()));
    }
    std::memcpy(Record + kStringSlots[slot], &text, sizeof(text));
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReadAgentSource(UINT8* Record) { return FillRecord(0, Record); }
EFI_STATUS EFIAPI ReadImageSource(UINT8* Record) { return FillRecord(1, Record); }
EFI_STATUS EFIAPI ReadFailoverMask(UINT8* Record) {
  if (gAnswers.failing & 4) return EFI_DEVICE_ERROR;
  std::memcpy(Record, gAnswers.mask.data(), RECOVERY_CONFIG_FAILOVER_MASK_SIZE);
  return EFI_SUCCESS;
}
EFI_STATUS Flags(UINT8 bit, const std::vector<UINT8>& flags, UINT8* Buffer, UINTN Size) {
  if (gAnswers.failing & bit) return EFI_DEVICE_ERROR;
  if (Buffer == nullptr || Size < RECOVERY_CONFIG_FLAGS_SIZE) return EFI_BUFFER_TOO_SMALL;
  std::memcpy(Buffer, flags.data(), RECOVERY_CONFIG_FLAGS_SIZE);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ReadTriggerFlags(UINT8* Buffer, UINTN Size) { return Flags(8, gAnswers.triggerFlags, Buffer, Size); }
EFI_STATUS EFIAPI ReadConfigFlags(UINT8* Buffer, UINTN Size) { return Flags(16, gAnswers.configFlags, Buffer, Size); }
EFI_STATUS EFIAPI Reserved() { return EFI_UNSUPPORTED; }
// Entries 1..4 exist; their three string slots hold pool ASCII strings (or NULL).
EFI_STATUS EFIAPI ReadFailoverEntry(UINTN Kind, UINTN Index, UINT8* Entry) {
  if ((gAnswers.failing & 32) || Kind != RECOVERY_FAILOVER_KIND || Index < 1 || Index > 4) return EFI_NOT_FOUND;
  std::memcpy(Entry, gAnswers.entries.data() + (Index - 1) * RECOVERY_CONFIG_FAILOVER_ENTRY_SIZE,
              RECOVERY_CONFIG_FAILOVER_ENTRY_SIZE);
  for (UINTN slot = 0; slot < 3; ++slot) {
    CHAR8* text = nullptr;
    if (gAnswers.failoverPresent[Index - 1][slot]) {
      const std::vector<CHAR8>& source = gAnswers.failoverStrings[Index - 1][slot];
      text = static_cast<CHAR8*>(AllocateCopyPool(source.size(), source.data()));
    }
    std::memcpy(Entry + kFailoverSlots[slot], &text, sizeof(text));
  }
  return EFI_SUCCESS;
}

RECOVERY_CONFIG_PROTOCOL gService = {ReadAgentSource,  ReadImageSource, ReadFailoverMask, ReadTriggerFlags,
                                     ReadConfigFlags, Reserved,        ReadFailoverEntry};

std::vector<UINT8> Sized(fuzz::InputReader& input, size_t size) {
  std::vector<UINT8> bytes = input.Take(size);
  bytes.resize(size, 0);
  return bytes;
}

void SetVariable(const CHAR16* name, const EFI_GUID& guid, fuzz::InputReader& input) {
  const UINT8 length = input.Byte();
  if (length == 0xFF) return;
  std::vector<UINT8> value = input.Take(length);
  if (value.empty()) return;
  gRT->SetVariable(const_cast<CHAR16*>(name), const_cast<EFI_GUID*>(&guid),
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                   value.size(), value.data());
}

void UseRecord(UINTN which) {
  RECOVERY_SOURCE_SETTINGS settings;
  if (EFI_ERROR(ReadRecoveryConfigRecord(which, &settings))) return;
  CHAR8* url = nullptr;
  if (!EFI_ERROR(BuildDownloadUrl(&settings, &url))) FreePool(url);
  if (which == 2) {
    for (UINT32 trigger = 1; trigger <= 4; ++trigger) WriteAgentVariables(trigger, &settings);
  }
  FreeRecoverySourceSettings(&settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  fuzz::InputReader input(data, size);
  gAnswers = {};
  gAnswers.failing = input.Byte();
  for (auto& record : gAnswers.records) record = Sized(input, RECOVERY_CONFIG_RECORD_SIZE);
  gAnswers.mask = Sized(input, RECOVERY_CONFIG_FAILOVER_MASK_SIZE);
  gAnswers.triggerFlags = Sized(input, RECOVERY_CONFIG_FLAGS_SIZE);
  gAnswers.configFlags = Sized(input, RECOVERY_CONFIG_FLAGS_SIZE);
  gAnswers.entries = Sized(input, 4 * RECOVERY_CONFIG_FAILOVER_ENTRY_SIZE);
  for (UINTN which = 0; which < 2; ++which) {
    for (UINTN slot = 0; slot < 3; ++slot) {
      const UINT8 length = input.Byte();
      if (length == 0xFF) continue;
      std::vector<UINT8> bytes = input.Take(length * 2u);
      std::vector<CHAR16> text;
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<CHAR16>(bytes[i] | bytes[i + 1] << 8));
      text.push_back(0);
      gAnswers.strings[which][slot] = text;
      gAnswers.present[which][slot] = true;
    }
  }

  for (UINTN entry = 0; entry < 4; ++entry) {
    for (UINTN slot = 0; slot < 3; ++slot) {
      const UINT8 length = input.Byte();
      if (length == 0xFF) continue;
      std::vector<UINT8> bytes = input.Take(length);
      gAnswers.failoverStrings[entry][slot].assign(bytes.begin(), bytes.end());
      gAnswers.failoverStrings[entry][slot].push_back(0);
      gAnswers.failoverPresent[entry][slot] = true;
    }
  }

  fuzz::FuzzPlatform platform;
  ResetRecoveryDriverState();
  EFI_HANDLE handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&handle, &RECOVERY_CONFIG_PROTOCOL_GUID, &gService, nullptr);
  SetVariable(u"VelkCpr", PLATFORM_VARIABLE_GUID, input);
  SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, input);
  SetVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, input);
  SetVariable(u"OsRecoveryStatus", RECOVERY_STATUS_GUID, input);
  SetVariable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID, input);

  UseRecord(1);
  UseRecord(2);
  UINT32 flags = 0;
  ReadRecoveryConfigFlags(&flags);
  const RECOVERY_SOURCE_RULES rules = ReadRecoverySourceRules();
  for (UINT32 source = 0; source <= RecoverySourceNone; ++source) RecoverySourceAllowed(rules, source);
  EmbeddedDeviceMayBeUpdated(rules);
  RECOVERY_POLICY policy;
  ReadRecoveryPolicy(&policy);
  NetworkRecoveryAllowed();
  RecoveryNeeded();
  ReadPendingTrigger();
  ReadLastRecoveryStatus();
  SetRecoveryAgentVersion(static_cast<UINT16>(flags));
  SetRecoveryLogError(static_cast<UINT8>(flags >> 8));
  SetRecoveryLogRefreshed();
  WriteRecoveryInfoLog();
  ResetRecoveryDriverState();
  return 0;
}

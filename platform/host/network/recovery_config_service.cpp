/*
 * Answers the recovery configuration protocol from an options struct held in one process-wide
 * service. The protocol entries have no instance argument, so they forward to
 * CurrentRecoveryConfig(), which picks the record, flag block or failover entry and fills the
 * caller's buffer. Strings are handed out as fresh pool copies whose addresses are written into
 * that buffer, while masks and flags are copied in place. InstallRecoveryConfig has to come before
 * any call through the table.
 */
#include "platform/host/network/recovery_config_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "velk/recovery_config.h"

namespace host {
namespace {

std::unique_ptr<RecoveryConfigService> gService;

// Pool memory of the platform, as the firmware's service would hand out.
template <typename Char> Char* PoolString(const std::basic_string<Char>& text) {
  VOID* buffer = nullptr;
  // One extra character holds the terminator: a three-character CHAR16 string takes (3 + 1) * 2 =
  // 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(Char);
  if (EFI_ERROR(Platform::Current().BootServices()->AllocatePool(EfiBootServicesData, bytes, &buffer))) return nullptr;
  std::memcpy(buffer, text.c_str(), bytes);
  return static_cast<Char*>(buffer);
}

// Copies the pointer's own bytes, so the field may sit at an offset that is not aligned for a
// pointer.
template <typename T> void StorePointer(UINT8* base, size_t offset, T* pointer) {
  std::memcpy(base + offset, &pointer, sizeof(pointer));
}

EFI_STATUS EFIAPI ReadAgentSource(UINT8* record) { return CurrentRecoveryConfig().ReadRecord(1, record); }
EFI_STATUS EFIAPI ReadImageSource(UINT8* record) { return CurrentRecoveryConfig().ReadRecord(2, record); }
EFI_STATUS EFIAPI ReadFailoverMask(UINT8* buffer) { return CurrentRecoveryConfig().ReadFailoverMask(buffer); }
EFI_STATUS EFIAPI ReadTriggerFlags(UINT8* buffer, UINTN size) {
  return CurrentRecoveryConfig().ReadFlags(false, buffer, size);
}
EFI_STATUS EFIAPI ReadConfigFlags(UINT8* buffer, UINTN size) {
  return CurrentRecoveryConfig().ReadFlags(true, buffer, size);
}
EFI_STATUS EFIAPI Reserved5() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ReadFailoverEntry(UINTN kind, UINTN index, UINT8* entry) {
  return CurrentRecoveryConfig().ReadFailoverEntry(kind, index, entry);
}

RECOVERY_CONFIG_PROTOCOL gProtocol = {ReadAgentSource, ReadImageSource, ReadFailoverMask, ReadTriggerFlags,
                                      ReadConfigFlags, Reserved5,       ReadFailoverEntry};

}  // namespace

EFI_STATUS RecoveryConfigService::ReadRecord(unsigned which, UINT8* record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  // Any value other than 1 selects the image source; the protocol entries pass only 1 and 2.
  const RecoveryConfigRecord& source = which == 1 ? options_.agentSource : options_.imageSource;
  // An empty vector may have a null data(), which memcpy must not be given. The min keeps an
  // oversized key from running past its field.
  if (!source.signingKey.empty())
    std::memcpy(record + RECOVERY_CONFIG_KEY_OFFSET, source.signingKey.data(),
                std::min<size_t>(source.signingKey.size(), RECOVERY_CONFIG_KEY_SIZE));
  CHAR16* user = PoolString(source.userName);
  CHAR16* password = PoolString(source.password);
  CHAR16* url = PoolString(source.imageSourceUrl);
  // All three copies must exist before any pointer is stored. If one allocation fails, the ones
  // that succeeded are freed and the record's pointer fields stay as the caller left them.
  if (user == nullptr || password == nullptr || url == nullptr) {
    for (CHAR16* s : {user, password, url})
      if (s != nullptr) Platform::Current().BootServices()->FreePool(s);
    return EFI_OUT_OF_RESOURCES;
  }
  // From here the strings are reachable only through the record; the service keeps no pointer to
  // them, so releasing them is up to the caller.
  StorePointer(record, RECOVERY_CONFIG_USER_NAME_OFFSET, user);
  StorePointer(record, RECOVERY_CONFIG_PASSWORD_OFFSET, password);
  StorePointer(record, RECOVERY_CONFIG_IMAGE_URL_OFFSET, url);
  return EFI_SUCCESS;
}

EFI_STATUS RecoveryConfigService::ReadFailoverMask(UINT8* buffer) const {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::memset(buffer, 0, RECOVERY_CONFIG_FAILOVER_MASK_SIZE);
  UINT16 mask = 0;
  // Entry n sets bit n, so entries 1 and 3 give 0x0002 | 0x0008 = 0x000A. Bit 0 is never set, and
  // map keys outside the range are skipped rather than shifted out of the 16-bit mask.
  for (const auto& [index, entry] : options_.failover)
    if (index >= 1 && index <= RECOVERY_FAILOVER_MAX_ENTRY) mask |= static_cast<UINT16>(1u << index);
  std::memcpy(buffer + RECOVERY_FAILOVER_MASK_OFFSET, &mask, sizeof(mask));
  return EFI_SUCCESS;
}

EFI_STATUS RecoveryConfigService::ReadFlags(bool config, UINT8* buffer, UINTN size) const {
  const auto& flags = config ? options_.configFlags : options_.triggerFlags;
  // A bad buffer is reported ahead of a missing block. A larger buffer is accepted, but only the 8
  // bytes of the block are written.
  if (buffer == nullptr || size < RECOVERY_CONFIG_FLAGS_SIZE) return EFI_INVALID_PARAMETER;
  if (!flags) return EFI_NOT_FOUND;
  std::memcpy(buffer, flags->data(), flags->size());
  return EFI_SUCCESS;
}

EFI_STATUS RecoveryConfigService::ReadFailoverEntry(UINTN kind, UINTN index, UINT8* entry) const {
  if (entry == nullptr || kind != RECOVERY_FAILOVER_KIND) return EFI_INVALID_PARAMETER;
  const auto it = options_.failover.find(static_cast<unsigned>(index));
  if (it == options_.failover.end()) return EFI_NOT_FOUND;
  // Cleared only once the entry is found, so a failed lookup leaves the buffer alone. Fields whose
  // option is nullopt then read as null pointers.
  std::memset(entry, 0, RECOVERY_CONFIG_FAILOVER_ENTRY_SIZE);
  // Failover strings are std::string, so PoolString makes one-byte characters here, unlike the
  // CHAR16 strings of ReadRecord.
  const auto store = [&](size_t offset, const std::optional<std::string>& text) {
    if (text) StorePointer(entry, offset, PoolString(*text));
  };
  store(RECOVERY_FAILOVER_IMAGE_URL_OFFSET, it->second.imageSourceUrl);
  store(RECOVERY_FAILOVER_USER_NAME_OFFSET, it->second.userName);
  store(RECOVERY_FAILOVER_PASSWORD_OFFSET, it->second.password);
  return EFI_SUCCESS;
}

RecoveryConfigService& InstallRecoveryConfig(Platform& platform, const RecoveryConfigOptions& options) {
  // The service exists before the protocol is published, so a caller that finds the table at once
  // does not reach the abort in CurrentRecoveryConfig(). References to an earlier service dangle
  // after this.
  gService = std::make_unique<RecoveryConfigService>(options);
  // A null handle asks the boot services to create a new one for the protocol.
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(&handle, &RECOVERY_CONFIG_PROTOCOL_GUID,
                                                                              EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the recovery configuration service (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return *gService;
}

RecoveryConfigService& CurrentRecoveryConfig() {
  if (!gService) {
    std::fprintf(stderr, "velk: no recovery configuration service installed (host::InstallRecoveryConfig)\n");
    std::abort();
  }
  return *gService;
}

}  // namespace host

// Platform components behind SetupFormsDxe on the host: the platform information record,
// the special-mode query, the report gate, the system-information trigger, the string-key
// update service, SMBIOS and the management-mode handlers for platform flags and factory
// data. Each is installed from an options struct of the platform description.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/smm/smm_model.h"

namespace host {

struct PlatformInfoOptions {
  std::array<UINT8, 32> record{};          // what GetRecord fills in
  EFI_STATUS status = EFI_SUCCESS;         // an error: GetRecord fails and fills nothing
};
// PLATFORM_INFO_PROTOCOL; the record may be changed later through the returned reference.
PlatformInfoOptions& InstallPlatformInfo(Platform& platform, const PlatformInfoOptions& options = {});

// PLATFORM_MODE_QUERY_PROTOCOL answering `specialMode`.
void InstallPlatformModeQuery(Platform& platform, bool specialMode);
// REPORT_GATE_PROTOCOL answering `mayReport` to kind 2 (recovery progress), FALSE to others.
void InstallReportGate(Platform& platform, bool mayReport);
// Installs SYSINFO_TRIGGER_PROTOCOL (no interface) on a new handle: the signal that the
// system information may now be gathered.
void InstallSysInfoTrigger(Platform& platform);

// SETUP_STRING_UPDATE_PROTOCOL: resolves a key with SETUP_STRING_KEY_PROTOCOL and sets the
// string in every language of its package list. Keeps every text set, by key.
struct StringUpdateOptions {
  std::set<UINTN> failingKeys;  // SetStringByKey answers EFI_DEVICE_ERROR for these
};
class StringUpdateService {
 public:
  explicit StringUpdateService(StringUpdateOptions options) : options_(std::move(options)) {}
  EFI_STATUS SetStringByKey(UINTN key, const CHAR16* text);
  // The last text set for key, nullopt when none was.
  std::optional<std::u16string> Text(UINTN key) const;
  const std::map<UINTN, std::u16string>& Texts() const { return texts_; }

 private:
  StringUpdateOptions options_;
  std::map<UINTN, std::u16string> texts_;
};
StringUpdateService& InstallStringUpdate(Platform& platform, const StringUpdateOptions& options = {});
// The service installed last; aborts when none is.
StringUpdateService& CurrentStringUpdate();

// EFI_SMBIOS_PROTOCOL over a list of records.
struct SmbiosRecord {
  UINT8 type;
  UINT16 handle;
  std::vector<UINT8> formatted;      // the formatted area after the 4-byte header
  std::vector<std::string> strings;  // string 1, 2, ...
};
// The raw bytes of a record: header, formatted area, strings, double NUL.
std::vector<UINT8> SmbiosRecordBytes(const SmbiosRecord& record);
// Installs the protocol with these records, in order.
void InstallSmbios(Platform& platform, const std::vector<SmbiosRecord>& records);

// The management-mode handlers of the setup forms, registered with the platform's SMM model.
struct SetupSmmOptions {
  UINT8 platformFlag = 0;  // byte 1 of the platform-flags answer
  // Every factory-data request is answered with this status instead (a handler that refuses).
  std::optional<EFI_STATUS> factoryDataAnswer;
};
// Factory data the handler accepts: 1 to 249 printable ASCII characters for "FactoryConfig",
// 1 to 55 for "BuildId". A refused "FactoryConfig" is answered EFI_CRC_ERROR, a refused
// "BuildId" EFI_INVALID_PARAMETER. Commits write the variables under FACTORY_DATA_GUID
// (attributes 7, zero-padded to 500 and 112 bytes).
void InstallSetupSmmHandlers(Platform& platform, const SetupSmmOptions& options = {});

// A plausible machine for the simulator: BIOS, system, board, enclosure, two processors with
// their caches, one memory array with two modules, the mapped range and a battery.
std::vector<SmbiosRecord> DefaultSmbiosRecords();

// Everything above in one call, as the platform description configures it. The
// system-information trigger is not installed here: the boot flow installs it after the
// drivers have loaded (InstallSysInfoTrigger).
struct SetupFormsPlatformOptions {
  std::optional<PlatformInfoOptions> platformInfo = PlatformInfoOptions{};  // nullopt: absent
  std::optional<bool> specialMode = false;                                  // nullopt: absent
  std::optional<bool> reportGate = true;                                    // nullopt: absent
  std::optional<std::vector<SmbiosRecord>> smbios = DefaultSmbiosRecords();  // nullopt: no SMBIOS
  std::optional<SmmOptions> smm;  // nullopt: the platform's model (a default one when it has none)
  SetupSmmOptions smmHandlers;
  StringUpdateOptions stringUpdate;
};
void InstallSetupFormsPlatform(Platform& platform, const SetupFormsPlatformOptions& options = {});

}  // namespace host

// RECOVERY_CONFIG_PROTOCOL on the host: the two configuration records (signing key,
// credentials, image-source URL), the configuration and trigger flags, and the failover
// entries, all from the platform description. A flag block left out makes its read fail,
// as on a machine whose configuration store lacks it.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"

namespace host {

struct RecoveryConfigRecord {
  std::vector<UINT8> signingKey;  // up to 256 bytes, the rest zero
  std::u16string userName;
  std::u16string password;
  std::u16string imageSourceUrl;
};

struct RecoveryFailoverEntry {
  // nullopt: the entry hands out no string for that field.
  std::optional<std::string> imageSourceUrl;
  std::optional<std::string> userName;
  std::optional<std::string> password;
};

struct RecoveryConfigOptions {
  RecoveryConfigRecord agentSource;  // record 1
  RecoveryConfigRecord imageSource;  // record 2
  std::optional<std::array<UINT8, 8>> configFlags;
  std::optional<std::array<UINT8, 8>> triggerFlags;
  std::map<unsigned, RecoveryFailoverEntry> failover;  // index 1..15
};

class RecoveryConfigService {
 public:
  explicit RecoveryConfigService(const RecoveryConfigOptions& options) : options_(options) {}
  RecoveryConfigOptions& Options() { return options_; }

  EFI_STATUS ReadRecord(unsigned which, UINT8* record);
  EFI_STATUS ReadFailoverMask(UINT8* buffer) const;
  EFI_STATUS ReadFlags(bool config, UINT8* buffer, UINTN size) const;
  EFI_STATUS ReadFailoverEntry(UINTN kind, UINTN index, UINT8* entry) const;

 private:
  RecoveryConfigOptions options_;
};

// Installs the protocol on a handle of its own; replaces the model of an earlier platform.
RecoveryConfigService& InstallRecoveryConfig(Platform& platform, const RecoveryConfigOptions& options);
RecoveryConfigService& CurrentRecoveryConfig();

}  // namespace host

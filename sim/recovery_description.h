// The "recovery" member of the platform description: what the recovery configuration
// service hands the recovery driver.
//   "recovery": {
//     "agentSource": {"imageSourceUrl": "http://host/agent/", "userName": "u", "password": "p",
//                     "signingKey": "key.bin"},   the 256-byte block velk-sign pubkey writes
//     "imageSource": {...the same, for the operating-system image the agent fetches},
//     "configFlags": "0C00000000000000",           8 bytes as hex; absent: the read fails
//     "triggerFlags": "0000000000000000"
//   }
#pragma once
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/host/network/recovery_config_service.h"

namespace sim {

host::RecoveryConfigOptions ParseRecoveryDescription(const nlohmann::json& recovery, const std::filesystem::path& baseDir);

}  // namespace sim

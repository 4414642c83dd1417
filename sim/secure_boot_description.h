// The "secureBoot" member of the platform description: Secure Boot on or off, and the
// SHA-256 digests (64 hex digits each) of image files the platform refuses to load.
//   "secureBoot": {"enabled": true, "forbidden": ["9f86d081884c7d65..."]}
#pragma once
#include <nlohmann/json.hpp>

#include "platform/host/secure_boot/secure_boot.h"

namespace sim {

host::SecureBootOptions ParseSecureBootDescription(const nlohmann::json& secureBoot);

}  // namespace sim

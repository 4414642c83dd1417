#include "sim/secure_boot_description.h"

#include <string>

#include "sim/platform_description.h"

namespace sim {
namespace {

host::ImageDigest ParseDigest(const nlohmann::json& value, const std::string& where) {
  const std::string hex = value.is_string() ? value.get<std::string>() : std::string();
  if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw DescriptionError(where + "expected a SHA-256 digest of 64 hex digits");
  host::ImageDigest digest{};
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return digest;
}

}  // namespace

host::SecureBootOptions ParseSecureBootDescription(const nlohmann::json& secureBoot) {
  if (!secureBoot.is_object()) throw DescriptionError("secureBoot: expected an object");
  RefuseUnknownKeys(secureBoot, {"enabled", "forbidden"}, "secureBoot: ");
  host::SecureBootOptions options;
  if (secureBoot.contains("enabled")) {
    if (!secureBoot["enabled"].is_boolean()) throw DescriptionError("secureBoot: enabled: expected true or false");
    options.enabled = secureBoot["enabled"].get<bool>();
  }
  if (secureBoot.contains("forbidden")) {
    const nlohmann::json& list = secureBoot["forbidden"];
    if (!list.is_array()) throw DescriptionError("secureBoot: forbidden: expected an array of digests");
    for (size_t i = 0; i < list.size(); ++i)
      options.forbidden.push_back(ParseDigest(list[i], "secureBoot: forbidden[" + std::to_string(i) + "]: "));
  }
  return options;
}

}  // namespace sim

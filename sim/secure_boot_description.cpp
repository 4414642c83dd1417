#include "sim/secure_boot_description.h"

#include <algorithm>
#include <string>

#include "sim/platform_description.h"

namespace sim {
namespace {

host::ImageDigest ParseDigest(const nlohmann::json& value, const std::string& where) {
  const auto parsed = HexBytes(value.is_string() ? value.get<std::string>() : std::string());
  host::ImageDigest digest{};
  if (!parsed || parsed->size() != digest.size())
    throw DescriptionError(where + "expected a SHA-256 digest of 64 hex digits");
  std::copy(parsed->begin(), parsed->end(), digest.begin());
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

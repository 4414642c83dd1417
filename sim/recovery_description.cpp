#include "sim/recovery_description.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "sim/platform_description.h"

namespace sim {
namespace {

using nlohmann::json;

// An absent key and an empty string look the same to the caller; only a value of another type is
// an error.
std::string Text(const json& object, const char* key, const std::string& where) {
  if (!object.contains(key)) return {};
  if (!object[key].is_string()) throw DescriptionError(where + key + ": expected a string");
  return object[key].get<std::string>();
}

std::u16string Wide(const std::string& text, const std::string& where) {
  std::u16string wide;
  for (unsigned char c : text) {
    // Within printable ASCII one byte is exactly one UTF-16 unit, so no decoding is needed. The
    // bytes of a UTF-8 "é" lie above 0x7E and are refused instead of becoming two wrong
    // characters.
    if (c < 0x20 || c > 0x7E) throw DescriptionError(where + "expected printable ASCII");
    wide.push_back(c);
  }
  return wide;
}

std::vector<UINT8> KeyBlock(const std::filesystem::path& file, const std::string& where) {
  // Binary mode keeps the bytes and their count exact, which the size check depends on.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DescriptionError(where + "signingKey: cannot read " + file.string());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<UINT8> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (block.size() != 256)
    throw DescriptionError(where + "signingKey: " + file.string() + " holds " + std::to_string(block.size()) +
                           " bytes, not the 256 of a key block (velk-sign pubkey writes one)");
  return block;
}

host::RecoveryConfigRecord Record(const json& r, const std::string& where, const std::filesystem::path& baseDir) {
  if (!r.is_object()) throw DescriptionError(where + "expected an object");
  RefuseUnknownKeys(r, {"imageSourceUrl", "userName", "password", "signingKey"}, where);
  host::RecoveryConfigRecord record;
  record.imageSourceUrl = Wide(Text(r, "imageSourceUrl", where), where + "imageSourceUrl: ");
  record.userName = Wide(Text(r, "userName", where), where + "userName: ");
  record.password = Wide(Text(r, "password", where), where + "password: ");
  if (const std::string key = Text(r, "signingKey", where); !key.empty()) {
    const std::filesystem::path given = key;
    const std::filesystem::path file = given.is_absolute() ? given : baseDir / given;
    record.signingKey = KeyBlock(file, where);
  }
  return record;
}

std::array<UINT8, 8> Flags(const json& object, const char* key, const std::string& where) {
  const auto parsed = HexBytes(Text(object, key, where));
  std::array<UINT8, 8> bytes{};
  if (!parsed || parsed->size() != bytes.size())
    throw DescriptionError(where + key + ": expected 16 hex digits (8 bytes, first byte first)");
  std::copy(parsed->begin(), parsed->end(), bytes.begin());
  return bytes;
}

}  // namespace

host::RecoveryConfigOptions ParseRecoveryDescription(const json& recovery, const std::filesystem::path& baseDir) {
  const std::string where = "recovery: ";
  if (!recovery.is_object()) throw DescriptionError(where + "expected an object");
  RefuseUnknownKeys(recovery, {"agentSource", "imageSource", "configFlags", "triggerFlags"}, where);
  host::RecoveryConfigOptions options;
  if (recovery.contains("agentSource"))
    options.agentSource = Record(recovery["agentSource"], "recovery.agentSource: ", baseDir);
  if (recovery.contains("imageSource"))
    options.imageSource = Record(recovery["imageSource"], "recovery.imageSource: ", baseDir);
  if (recovery.contains("configFlags")) options.configFlags = Flags(recovery, "configFlags", where);
  if (recovery.contains("triggerFlags")) options.triggerFlags = Flags(recovery, "triggerFlags", where);
  return options;
}

}  // namespace sim

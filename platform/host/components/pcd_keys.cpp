/*
 * Parses a description key into a PcdBooleanSetting. The known name is tried first, a key without
 * a colon is a bare token, and others are split at the last colon into GUID and token.
 */
#include "platform/host/components/pcd_keys.h"

#include <charconv>

#include "platform/host/variables/guid_parse.h"
#include "velk/platform_pcd.h"

namespace host {
namespace {

std::optional<UINTN> ParseToken(std::string_view text) {
  int base = 10;
  // A lone "0x" is not taken as a prefix. It is parsed as decimal, stops at the x and is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  UINTN token = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), token, base);
  // The whole text must be consumed, so "454z" is refused, as is a number too large for UINTN.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return token;
}

}  // namespace

std::optional<PcdBooleanSetting> ParsePcdBooleanSetting(std::string_view key, bool value) {
  if (key == "UiActivePcd") return PcdBooleanSetting{PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN, value};
  const size_t colon = key.rfind(':');
  if (colon == std::string_view::npos) {
    const auto token = ParseToken(key);
    if (!token) return std::nullopt;
    return PcdBooleanSetting{std::nullopt, *token, value};
  }
  const auto space = ParseGuid(key.substr(0, colon));
  const auto token = ParseToken(key.substr(colon + 1));
  if (!space || !token) return std::nullopt;
  return PcdBooleanSetting{*space, *token, value};
}

}  // namespace host

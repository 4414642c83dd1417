/*
 * Turns GUID text into an EFI_GUID by checking the length and the dashes first and then reading
 * fixed character positions as hexadecimal numbers.
 */
#include "platform/host/variables/guid_parse.h"

namespace host {
namespace {

// Does no overflow check: the callers pass at most 8 digits, which fit easily in 64 bits.
std::optional<UINT64> ParseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  UINT64 value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value << 4 | static_cast<UINT64>(digit);
  }
  return value;
}

}  // namespace

std::optional<EFI_GUID> ParseGuid(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return std::nullopt;
  auto d1 = ParseHex(text.substr(0, 8));
  auto d2 = ParseHex(text.substr(9, 4));
  auto d3 = ParseHex(text.substr(14, 4));
  if (!d1 || !d2 || !d3) return std::nullopt;
  EFI_GUID guid{static_cast<UINT32>(*d1), static_cast<UINT16>(*d2), static_cast<UINT16>(*d3), {}};
  // Offsets of the last 16 digits, two per byte in text order, skipping the dash at 23. For a text
  // ending in -ABCD-0123456789EF, Data4 starts 0xAB, 0xCD, 0x01.
  const size_t byteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    auto b = ParseHex(text.substr(byteAt[i], 2));
    if (!b) return std::nullopt;
    guid.Data4[i] = static_cast<UINT8>(*b);
  }
  return guid;
}

}  // namespace host

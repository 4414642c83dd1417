#include "tools/common/c_array.h"

#include <cctype>
#include <cstdio>

namespace velk::tools {

std::string ByteArraySource(const std::string& symbol, const std::vector<uint8_t>& bytes, const std::string& origin) {
  std::string s = "// Generated from " + origin + "; do not edit.\n#include \"uefi/base.h\"\n\n";
  s += "extern const UINT8 " + symbol + "[];\n";
  s += "alignas(8) const UINT8 " + symbol + "[" + std::to_string(bytes.empty() ? 1 : bytes.size()) + "] = {";
  char hex[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) s += "\n   ";
    std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
    s += hex;
  }
  if (bytes.empty()) s += "0";
  s += "\n};\n";
  return s;
}

std::string ByteArrayHeader(const std::string& symbol, size_t size, const std::string& origin) {
  std::string s = "// Generated from " + origin + "; do not edit.\n#pragma once\n#include \"uefi/base.h\"\n\n";
  s += "extern const UINT8 " + symbol + "[];\n";
  s += "constexpr UINT32 " + symbol + "Size = " + std::to_string(size) + ";\n";
  return s;
}

bool IsIdentifier(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace velk::tools

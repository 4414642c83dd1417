#include "tools/unic/string_package.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tools/common/byte_buffer.h"
#include "uefi/hii_package.h"

namespace velk::tools {

namespace {

void EmitSkip(ByteBuffer& out, int count) {
  while (count > 0) {
    int n = std::min(count, 0xFFFF);
    if (n <= 0xFF) {
      out.u8(EFI_HII_SIBT_SKIP1);
      out.u8(n);
    } else {
      out.u8(EFI_HII_SIBT_SKIP2);
      out.u16(n);
    }
    count -= n;
  }
}

}  // namespace

std::vector<uint8_t> BuildStringPackage(const UniTable& table, const UniLanguage& language) {
  std::map<int, const std::u16string*> byId;
  for (size_t i = 0; i < table.strings().size(); ++i) {
    auto it = table.strings()[i].text.find(language.code);
    if (it != table.strings()[i].text.end()) byId[table.ids()[i]] = &it->second;
  }

  ByteBuffer out;
  out.u32(0);  // package header, patched below
  const size_t headerSize = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) + language.code.size() + 1;
  out.u32(headerSize);  // HdrSize
  out.u32(headerSize);  // StringInfoOffset: blocks follow the header
  for (int i = 0; i < 16; ++i) out.u16(0);  // LanguageWindow
  out.u16(kLanguageNameStringId);
  out.ascii(language.code);

  out.u8(EFI_HII_SIBT_STRING_UCS2);
  out.ucs2(language.name);
  int pendingSkip = 0;
  for (int id = kLanguageNameStringId + 1; id <= table.maxId(); ++id) {
    auto it = byId.find(id);
    if (it == byId.end()) {
      ++pendingSkip;
      continue;
    }
    EmitSkip(out, pendingSkip);
    pendingSkip = 0;
    out.u8(EFI_HII_SIBT_STRING_UCS2);
    out.ucs2(*it->second);
  }
  // Trailing missing strings need no SKIP: the END block ends the package.
  out.u8(EFI_HII_SIBT_END);
  if (out.size() > 0xFFFFFF) throw std::runtime_error("string package of " + language.code + " exceeds 16 MiB");
  out.patch(0, out.size() | (uint32_t{EFI_HII_PACKAGE_STRINGS} << 24), 4);
  return out.bytes();
}

std::vector<uint8_t> BuildStringPackages(const UniTable& table) {
  ByteBuffer out;
  for (const UniLanguage& language : table.languages()) out.append(BuildStringPackage(table, language));
  return out.bytes();
}

int UntranslatedCount(const UniTable& table, const std::string& languageCode) {
  int missing = 0;
  for (const UniString& s : table.strings()) missing += s.text.count(languageCode) ? 0 : 1;
  return missing;
}

std::string StringIdHeader(const UniTable& table, const std::string& origin) {
  std::string s = "// Generated from " + origin + "; do not edit.\n#pragma once\n#include \"uefi/hii_package.h\"\n\n";
  s += "constexpr EFI_STRING_ID " + std::string(kLanguageNameConstant) + " = " +
       std::to_string(kLanguageNameStringId) + ";\n";
  for (size_t i = 0; i < table.strings().size(); ++i)
    s += "constexpr EFI_STRING_ID " + table.strings()[i].name + " = " + std::to_string(table.ids()[i]) + ";\n";
  return s;
}

}  // namespace velk::tools

// Building HII string packages (one per language) and the STR_ constants header from a
// string table whose ids are assigned.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/unic/uni_source.h"

namespace velk::tools {

// The string package of one language: header, the language name as string 1, one UCS-2
// block per string the language has, SKIP blocks over ids it lacks, END.
std::vector<uint8_t> BuildStringPackage(const UniTable& table, const UniLanguage& language);
// All languages' packages one after the other, in #langdef order.
std::vector<uint8_t> BuildStringPackages(const UniTable& table);
// Number of strings without a text in the language.
int UntranslatedCount(const UniTable& table, const std::string& languageCode);
// Header text: constexpr EFI_STRING_ID STR_... = id; for every string.
std::string StringIdHeader(const UniTable& table, const std::string& origin);

}  // namespace velk::tools

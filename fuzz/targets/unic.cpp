// String sources through the string compiler, as the build runs it: decoded, parsed, ids
// assigned, a string package built per language and the id header written.
// Input: the .uni file.
#include <string>

#include "tools/common/text_encoding.h"
#include "tools/unic/string_package.h"
#include "tools/unic/uni_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  using namespace velk::tools;
  try {
    UniTable table;
    table.Parse("fuzz.uni", DecodeSourceText(std::string_view(reinterpret_cast<const char*>(data), size)));
    table.AssignIds();
    BuildStringPackages(table);
    for (const UniLanguage& language : table.languages()) UntranslatedCount(table, language.code);
    StringIdHeader(table, "fuzz.uni");
  } catch (const std::exception&) {
  }
  return 0;
}

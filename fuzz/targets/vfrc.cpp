// Form-set sources through the form compiler, as the build runs it: compiled to a forms
// package and the header of its structures and constants. A source error is the expected
// outcome for most inputs.
// Input: the source text.
#include <string>

#include "tools/common/source_error.h"
#include "tools/vfrc/form_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  using namespace velk::tools;
  StringIds strings;
  for (uint16_t id = 1; id <= 8; ++id) strings.Add("STR_" + std::to_string(id), id);
  strings.Add("STR_TITLE", 2);
  strings.Add("STR_HELP", 3);
  try {
    const CompiledFormSet formSet =
        CompileFormSet("/nonexistent/fuzz.vfr", std::string(reinterpret_cast<const char*>(data), size), strings);
    FormSetHeader(formSet, "FUZZ", "fuzz.vfr");
  } catch (const std::exception&) {
  }
  return 0;
}

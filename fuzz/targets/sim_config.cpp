// Platform descriptions as velk-sim reads them from --config: parsed and checked key by
// key. A DescriptionError (or a JSON error) is the expected outcome for most inputs.
// Input: the JSON text.
#include <filesystem>
#include <string_view>

#include "sim/platform_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  try {
    sim::ParsePlatformDescription(std::string_view(reinterpret_cast<const char*>(data), size),
                                  std::filesystem::temp_directory_path() / "velk-fuzz-none");
  } catch (const std::exception&) {
  }
  return 0;
}

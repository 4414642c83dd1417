// The non-volatile variable state file (variables.bin) as the host platform reads it at
// start: a damaged file must be refused with an error, and the records of an accepted one
// must come back unchanged after being written out again.
// Input: the file.
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "platform/host/variables/variable_file.h"

namespace {

bool Same(const host::VariableRecord& a, const host::VariableRecord& b) {
  return a.name == b.name && a.guid == b.guid && a.attributes == b.attributes && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const fuzz::TempFile file("variables.bin");
  file.Write(std::vector<uint8_t>(data, data + size));
  std::vector<host::VariableRecord> records;
  try {
    records = host::ReadVariableFile(file.Path());
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::vector<const host::VariableRecord*> pointers;
  for (const host::VariableRecord& record : records) pointers.push_back(&record);
  if (!host::WriteVariableFile(file.Path(), pointers)) std::abort();
  const std::vector<host::VariableRecord> again = host::ReadVariableFile(file.Path());
  if (again.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i)
    if (!Same(records[i], again[i])) std::abort();
  return 0;
}
